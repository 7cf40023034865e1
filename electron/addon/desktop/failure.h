// What a step of a workflow gives back: nothing when it went as it should, else the
// failure with the message the caller's Promise is rejected with. A failure is its own
// type, so that no text (an empty one included) is ever taken for success.
#pragma once

#include <optional>
#include <string>
#include <utility>

struct Failure {
  Failure(const char* text) : message(text) {}
  Failure(std::string text) : message(std::move(text)) {}
  std::string message;
};

// std::nullopt: the step went as it should, and the workflow goes on.
using StepResult = std::optional<Failure>;
