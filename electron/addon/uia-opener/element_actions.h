// Acting on a control of x.concept. The element stays the caller's.
#pragma once

#include "common/text.h"
#include "platform/windows_api.h"

// Activates the element by the first way that works: Invoke, the LegacyIAccessible
// default action, Expand, or a left click at its clickable point. A way that UI
// Automation gave up waiting for counts as done. The click is made only when the window
// under the point belongs to the process owner (x.concept's). False when no way worked.
bool ClickElement(IUIAutomationElement* element, DWORD owner);

enum class WriteOutcome {
  Written,
  ForegroundLost,    // the keystroke way found another program in the foreground
  FocusElsewhere,    // the keystroke way found the keyboard focus off the element
  KeystrokeRefused,  // a keystroke could not be sent, so the field may not hold text
};

// Focuses the element and writes text through its Value pattern, else selects the
// field's content with Ctrl+A and types text as Unicode key events; no key is sent
// unless a window of the process owner (x.concept's) is in the foreground and the
// element has the keyboard focus.
WriteOutcome SetElementText(IUIAutomation* automation, IUIAutomationElement* element,
                            const WideString& text, DWORD owner);
