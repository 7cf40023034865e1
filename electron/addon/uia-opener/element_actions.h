// Acting on a control of x.concept. The element stays the caller's.
#pragma once

#include "common/text.h"
#include "platform/windows_api.h"

// Activates the element by the first way that works: Invoke, the LegacyIAccessible
// default action, Expand, or a left click at its clickable point. False when none did.
bool ClickElement(IUIAutomationElement* element);

// Focuses the element and writes text through its Value pattern, else selects the
// field's content with Ctrl+A and types text as Unicode key events. False only when a
// keystroke could not be sent, so that the field may not hold text.
bool SetElementText(IUIAutomationElement* element, const WideString& text);
