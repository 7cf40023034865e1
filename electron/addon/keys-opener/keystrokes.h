// Synthesized key presses through SendInput, and the message for a refused keystroke.
#pragma once

#include <string>

#include "platform/windows_api.h"

// Success, or the failure with the last-error value read right after SendInput (0 when
// SendInput set none).
struct KeystrokeResult {
  bool succeeded;
  DWORD error;
};

// Key-down and key-up of a virtual key in one SendInput call. When only the key-down went
// in, the key-up follows at once on its own, and the press counts as failed.
KeystrokeResult SendKeyPress(WORD virtualKey);
// Key-down and key-up of one UTF-16 code unit as Unicode input, whatever the keyboard
// layout; a surrogate is sent as it is.
KeystrokeResult SendUnicodeUnit(WCHAR unit);

// "<step> failed (error <code>)", with an explanation for access denied: the session was
// locked or showed a security prompt when the input desktop is another now, else the
// rights of the two programs.
std::string KeystrokeFailureText(const std::string& step, DWORD error);
