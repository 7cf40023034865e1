#include "keys-opener/open_sequence.h"

#include "common/input_desktop.h"
#include "common/integrity.h"
#include "common/modifier_keys.h"
#include "keys-opener/foreground.h"
#include "keys-opener/keystrokes.h"
#include "medistar-window/medistar_window.h"

namespace {

constexpr DWORD kAfterRestoreMs = 300;
constexpr DWORD kBeforeEnterMs = 200;

// The user asked for this patient long ago (Medistar or the call ahead of this one hung):
// by now another patient may be on the screen and in the user's mind.
constexpr char kStale[] = "Medistar did not respond in time - the patient number was not typed";
constexpr char kLostBeforeTyping[] =
    "Medistar lost the foreground before the patient number could be typed";
constexpr char kLostBeforeConfirming[] =
    "Medistar lost the foreground before the patient number could be confirmed";
constexpr char kLostAsConfirmed[] =
    "Medistar lost the foreground as the patient number was confirmed - check which patient "
    "Medistar shows";

bool IsStale(ULONGLONG deadline) { return GetTickCount64() > deadline; }

// Where the call's keys may go. Up to the number, any window of Medistar's process: its
// own dialogs are Medistar, and the Escapes are there to close them. From the test before
// the number on, only the window that held the foreground at that test: a Medistar
// dialog that pops up while the number is typed must not take the rest of it, nor Enter.
class KeyTarget {
 public:
  explicit KeyTarget(DWORD processId) : processId_(processId) {}

  // The window in front at the next test that finds Medistar is the only one from then on.
  void KeepNextWindow() { keepNext_ = true; }

  bool InForeground() {
    const HWND foreground = GetForegroundWindow();
    if (!foreground) return false;
    DWORD process = 0;
    GetWindowThreadProcessId(foreground, &process);
    if (process != processId_) return false;
    if (keepNext_) {
      window_ = foreground;
      keepNext_ = false;
    }
    return window_ == nullptr || foreground == window_;
  }

 private:
  const DWORD processId_;
  HWND window_ = nullptr;
  bool keepNext_ = false;
};

// One key, sent only while the call is not stale and the target holds the foreground
// right before it; tested again right after it, so that a key that may have gone to
// another window is the last one sent. "" when the key went in and the target still
// holds the foreground.
template <typename Press>
std::string PressInForeground(KeyTarget& target, ULONGLONG deadline, const Press& press,
                              const char* step, const char* lostBefore,
                              const char* lostAfter) {
  if (!target.InForeground()) return lostBefore;
  // Asked after the test, which may have hung.
  if (IsStale(deadline)) return kStale;
  const KeystrokeResult sent = press();
  if (!sent.succeeded) return KeystrokeFailureText(step, sent.error);
  if (!target.InForeground()) return lostAfter;
  return std::string();
}

}  // namespace

ULONGLONG LongestKeysOpenMs(const KeysOpenOptions& options, size_t patientNumberUnits) {
  return kAfterRestoreMs + kForceForegroundLimitMs +
         static_cast<ULONGLONG>(options.escapeCount - 1) * options.escapeDelayMs +
         options.afterEscapeDelayMs +
         static_cast<ULONGLONG>(patientNumberUnits) * options.interKeyDelayMs + kBeforeEnterMs;
}

std::string RunKeysOpenSequence(const WideString& marker, const WideString& patientNumber,
                                const KeysOpenOptions& options, ULONGLONG deadline) {
  // Its turn came too late.
  if (IsStale(deadline)) return kStale;
  const HWND window = FindMedistarWindow(TitleContainsMarker(marker));
  if (!window) {
    // The message matters more than the marker in it: one that cannot be converted is
    // left out.
    return "Medistar window not found (m42t.exe window with '" +
           WideToUtf8(marker).value_or("") + "' in its title)";
  }
  // Asked again: the window may have closed since the search.
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId == 0) return "Medistar window disappeared before it could be activated";
  // Windows drops input to a program of higher rights without a word: told before
  // anything is done to its window.
  if (RunsWithHigherRights(processId)) {
    return "Medistar runs with administrator rights and Velmora does not - start both with the "
           "same rights. No key was sent.";
  }
  if (InputDesktopDiffers()) {
    return "The Windows session is locked or shows a security prompt - no key was sent";
  }

  if (IsIconic(window)) {
    // The search and the checks may have hung: a Medistar restored minutes late would
    // cover whatever the user does now.
    if (IsStale(deadline)) return kStale;
    ShowWindow(window, SW_RESTORE);
    Sleep(kAfterRestoreMs);
  }
  // A restore into a Medistar that stopped answering can return minutes later: bringing
  // it to the front then would take the user away from whatever they are doing now.
  switch (ForceForeground(window, processId, deadline)) {
    case Activation::InFront:
      break;
    case Activation::Stale:
      return kStale;
    case Activation::NotInFront:
      return "Medistar could not be brought to the foreground. Its window is open but stays "
             "deactivated - click it once and try again.";
  }
  switch (ReleaseHeldModifiers(deadline)) {
    case ModifierRelease::Released:
      break;
    case ModifierRelease::Stale:
      return kStale;
    case ModifierRelease::Held:
      return "A held Ctrl, Alt, Shift or Windows key could not be released - no key was sent";
  }

  KeyTarget target(processId);
  for (int32_t press = 1; press <= options.escapeCount; ++press) {
    const std::string failed = PressInForeground(
        target, deadline, [] { return SendKeyPress(VK_ESCAPE); }, "Sending the Escape key",
        kLostBeforeTyping, kLostBeforeTyping);
    if (!failed.empty()) return failed;
    Sleep(static_cast<DWORD>(press < options.escapeCount ? options.escapeDelayMs
                                                         : options.afterEscapeDelayMs));
  }
  target.KeepNextWindow();
  const char* lostBefore = kLostBeforeTyping;
  for (WCHAR unit : patientNumber) {
    const std::string failed = PressInForeground(
        target, deadline, [unit] { return SendUnicodeUnit(unit); }, "Typing the patient number",
        lostBefore, kLostBeforeConfirming);
    if (!failed.empty()) return failed;
    lostBefore = kLostBeforeConfirming;
    if (options.interKeyDelayMs != 0) Sleep(static_cast<DWORD>(options.interKeyDelayMs));
  }
  Sleep(kBeforeEnterMs);
  return PressInForeground(
      target, deadline, [] { return SendKeyPress(VK_RETURN); }, "Sending the Enter key",
      kLostBeforeConfirming, kLostAsConfirmed);
}
