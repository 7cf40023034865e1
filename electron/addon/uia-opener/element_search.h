// Finding x.concept's windows and controls in the UI Automation tree, and the polling rule
// by which the workflow waits for them. Each search empties its output slot first and, on
// success, leaves one reference in it that the caller owns; it never waits or retries.
#pragma once

#include <functional>

#include "desktop/text.h"
#include "platform/com_ptr.h"
#include "platform/windows_api.h"

// The first visible top-level window whose name begins with prefix (letters A to Z in
// either case, every other code unit exactly).
bool FindTopLevelWindowByPrefix(IUIAutomation* automation, const WideString& prefix,
                                ComPtr<IUIAutomationElement>& found);
// The first element in scope under root whose name contains name in any letter case.
bool FindElementByName(IUIAutomation* automation, IUIAutomationElement* root,
                       const WideString& name, TreeScope scope,
                       ComPtr<IUIAutomationElement>& found);
// The first element in root's subtree whose automation id is exactly id.
bool FindElementByAutomationId(IUIAutomation* automation, IUIAutomationElement* root,
                               const WideString& id, ComPtr<IUIAutomationElement>& found);
enum class DialogSearch {
  Found,
  NotFound,
  // x.concept's process is not known (0) and a top-level window of that name is there,
  // which may be x.concept's dialog or another program's window; found stays empty.
  Unidentified,
};
// A top-level "Patient suchen" window of the process xconcept (the main window's), else
// such an element in the main window's subtree. Another program's window of that name is
// passed over.
DialogSearch FindPatientSearchDialog(IUIAutomation* automation, IUIAutomationElement* mainWindow,
                                     DWORD xconcept, ComPtr<IUIAutomationElement>& found);

// Makes one attempt at once, then one every kPollIntervalMs (workflow_timing.h) until one
// succeeds or the time limit has passed; the deadline is only looked at after a failed
// attempt.
bool WaitForElement(ULONGLONG timeLimitMs, const std::function<bool()>& attempt);
