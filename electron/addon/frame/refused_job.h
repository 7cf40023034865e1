// A call that must not act on the outside program: its Promise is rejected with the
// message through the same frame as every job, and its work touches nothing else.
#pragma once

#include <string>
#include <utility>

#include "frame/promise_job.h"

class RefusedJob : public PromiseJob {
 public:
  RefusedJob(Napi::Env env, std::string message)
      : PromiseJob(env), message_(std::move(message)) {}

 protected:
  void Execute() override { Fail(Failure(message_)); }

 private:
  const std::string message_;
};
