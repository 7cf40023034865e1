// Acting on a control of x.concept. The element stays the caller's.
#pragma once

#include "common/text.h"
#include "platform/windows_api.h"

// Whether a call whose deadline (a GetTickCount64 value) this is has gone stale: the
// user asked for the patient too long ago for anything to be done in x.concept.
bool IsStale(ULONGLONG deadline);

enum class ClickOutcome {
  Clicked,
  Failed,
  Stale,  // the deadline had passed when a way was due; nothing more was tried
};

// Waits up to 2000 ms while the element reports that it is not enabled, then activates
// it by the first way that works: Invoke, the LegacyIAccessible default action, Expand,
// or a left click at its clickable point (in physical pixels). A way that UI Automation
// gave up waiting for counts as done; one refused with UIA_E_ELEMENTNOTENABLED ends the
// activation. The click is made only when the window under the point belongs to the
// process owner (x.concept's), tested before the cursor is moved there and again, with
// the cursor still at the point, right before the click. No way is tried once the
// deadline has passed.
ClickOutcome ClickElement(IUIAutomationElement* element, DWORD owner, ULONGLONG deadline);

enum class WriteOutcome {
  Written,
  Stale,             // the deadline had passed before the focus, the value or a key
  ModifierHeld,      // a modifier key could not be released; no key of the number sent
  ForegroundLost,    // the keystroke way found another program in the foreground; no key sent
  FocusElsewhere,    // the keystroke way found the keyboard focus off the element; no key sent
  LostWhileTyping,   // the foreground or the focus moved after a key had been sent
  KeystrokeRefused,  // a keystroke could not be sent, so the field may not hold text
  NotShown,          // the field's value, read back, is not the text
};

// Focuses the element and writes text through its Value pattern, else selects the
// field's content with Ctrl+A and types text as Unicode key events (an empty text as a
// Delete of the selection); each key goes out only while a window of the process owner
// (x.concept's) is in the foreground and the element has the keyboard focus, and so
// after the last. Where the field has a Value pattern, its value must then be text
// (white space at either end aside).
// Nothing is done once the deadline has passed.
WriteOutcome SetElementText(IUIAutomation* automation, IUIAutomationElement* element,
                            const WideString& text, DWORD owner, ULONGLONG deadline);
