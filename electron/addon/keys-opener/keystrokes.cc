#include "keys-opener/keystrokes.h"

#include "desktop/input_desktop.h"
#include "desktop/input_records.h"
#include "desktop/input_release.h"

namespace {

KeystrokeResult SendPress(const INPUT& down, const INPUT& up) {
  // Down and up travel in one call so that no other input can come between them; a
  // down that went in without its up is let go at once.
  const INPUT press[2] = {down, up};
  const InputResult sent = SendInputReleasing(press, 2);
  if (sent.inserted == 2) return {true, 0};
  return {false, sent.error};
}

}  // namespace

KeystrokeResult SendKeyPress(WORD virtualKey) {
  return SendPress(KeyboardRecord(virtualKey, 0, 0),
                   KeyboardRecord(virtualKey, 0, KEYEVENTF_KEYUP));
}

KeystrokeResult SendUnicodeUnit(WCHAR unit) {
  const WORD scanCode = static_cast<WORD>(unit);
  return SendPress(KeyboardRecord(0, scanCode, KEYEVENTF_UNICODE),
                   KeyboardRecord(0, scanCode, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
}

std::string KeystrokeFailureText(const std::string& step, DWORD error) {
  std::string text = step + " failed (error " + std::to_string(error) + ")";
  // A locked session and a security prompt are refused with the same code as UIPI; asked
  // here, right after the refusal, so that the user is not sent to check rights.
  if (error == ERROR_ACCESS_DENIED && InputDesktopDiffers()) {
    return text + " while the session was locked or showed a security prompt";
  }
  if (error == ERROR_ACCESS_DENIED) {
    // User Interface Privilege Isolation: input from a process with lower rights than
    // the target is dropped with this code.
    text += ": Windows blocked the keystroke. This happens when Medistar runs with "
            "administrator rights and Velmora does not - start both with the same rights.";
  }
  return text;
}
