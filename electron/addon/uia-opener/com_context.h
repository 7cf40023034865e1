// The COM context of one uia-opener job: its apartment, its UI Automation client object,
// and the text that a failed COM result is told with.
#pragma once

#include <functional>
#include <string>

#include "desktop/failure.h"
#include "platform/com_ptr.h"
#include "platform/windows_api.h"

// Runs work inside a single-threaded apartment of the calling thread and returns work's
// result. When the apartment cannot be entered, work does not
// run and the message says why.
StepResult RunInApartment(const std::function<StepResult()>& work);

// Creates the UI Automation client object into automation; on failure it stays empty.
// A success code without an object is E_POINTER.
HRESULT CreateAutomation(ComPtr<IUIAutomation>& automation);

// The system's text for code as UTF-8, less one line end; when the system has none (or
// it cannot be converted), a text made from the code. Never fails.
std::string ComErrorText(HRESULT code);
