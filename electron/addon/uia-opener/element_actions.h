// Acting on a control of x.concept. The element stays the caller's.
#pragma once

#include "desktop/text.h"
#include "platform/windows_api.h"

// Where input for a control of x.concept may go.
struct InputTarget {
  DWORD process = 0;          // x.concept's; 0 when its main window could not be identified
  HWND mainWindow = nullptr;  // x.concept's main window; null when its handle is not known
  HWND window = nullptr;      // the top-level window that holds the control; null when not known
};

// Whether either window of the target (those that are known) is hung: keys and
// activations sent to it would wait in its queue and act whenever it recovers.
bool IsHung(const InputTarget& target);

enum class ClickOutcome {
  Clicked,
  Failed,
  Stale,          // the deadline had passed when an act was due; nothing more was tried
  Unidentified,   // the mouse way was needed and the control's window is not known; no click
  SessionLocked,  // the mouse way failed while the session was locked or showed a prompt
};

// Waits up to kEnabledWaitMs (workflow_timing.h) while the element reports that it is not enabled, then activates
// it by the first way that works: Invoke, the LegacyIAccessible default action, Expand,
// or a left click at its clickable point (in physical pixels). A way that UI Automation
// gave up waiting for counts as done; one refused with UIA_E_ELEMENTNOTENABLED ends the
// activation. The click is made only when the top-level window under the point is the
// target's window, and x.concept's, tested before the cursor is moved there and again,
// with the cursor still at the point, right before the click. The deadline is tested
// right before every act.
ClickOutcome ClickElement(IUIAutomationElement* element, const InputTarget& target,
                          ULONGLONG deadline);

enum class WriteOutcome {
  Written,
  Stale,             // the deadline had passed before the focus, the value or a key
  Unidentified,      // the keystroke way was needed and x.concept's process is not known
  ModifierHeld,      // a modifier key could not be released; no key of the number sent
  ModifierPressed,   // a modifier key was down at a test before a key or after the last
  NotResponding,     // x.concept's window is hung; no key sent
  ForegroundLost,    // the keystroke way found another program in the foreground; no key sent
  FocusElsewhere,    // the keystroke way found the keyboard focus off the element; no key sent
  LostWhileTyping,   // the foreground or the focus moved after a key had been sent
  KeystrokeRefused,  // a keystroke could not be sent, so the field may not hold text
  SessionLocked,     // a keystroke was refused while the session was locked or showed a prompt
  NotShown,          // the field's value, read back, is not the text
};

// Focuses the element and writes text (not empty) through its Value pattern, else
// selects the field's content with Ctrl+A and types text as Unicode key events: only
// while neither x.concept's main window nor the control's window is hung, and each key
// only while a window of x.concept is in the foreground, the element has the keyboard
// focus and no modifier key is down (save the select-all's own Ctrl), and so after the
// last. Where the field has a Value pattern, its value must then be text (white space at
// either end aside). The deadline is tested right before every act.
WriteOutcome SetElementText(IUIAutomation* automation, IUIAutomationElement* element,
                            const WideString& text, const InputTarget& target,
                            ULONGLONG deadline);
