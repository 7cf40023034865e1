#include "keys-opener/open_sequence.h"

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

bool IsStale(ULONGLONG deadline) { return GetTickCount64() > deadline; }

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

  if (IsIconic(window)) {
    ShowWindow(window, SW_RESTORE);
    Sleep(kAfterRestoreMs);
  }
  if (!ForceForeground(window, processId)) {
    return "Medistar could not be brought to the foreground. Its window is open but stays "
           "deactivated - click it once and try again.";
  }
  if (!ReleaseHeldModifiers()) {
    return "A held Ctrl, Alt, Shift or Windows key could not be released - no key was sent";
  }

  for (int32_t press = 1; press <= options.escapeCount; ++press) {
    if (IsStale(deadline)) return kStale;
    const KeystrokeResult sent = SendKeyPress(VK_ESCAPE);
    if (!sent.succeeded) return KeystrokeFailureText("Sending the Escape key", sent.error);
    Sleep(static_cast<DWORD>(press < options.escapeCount ? options.escapeDelayMs
                                                         : options.afterEscapeDelayMs));
  }
  // The foreground is tested only here and before Enter: the user may switch programs
  // during the pauses, and keys typed meanwhile went to whatever was in front.
  if (!ForegroundBelongsTo(processId)) {
    return "Medistar lost the foreground before the patient number could be typed";
  }
  for (WCHAR unit : patientNumber) {
    if (IsStale(deadline)) return kStale;
    const KeystrokeResult sent = SendUnicodeUnit(unit);
    if (!sent.succeeded) return KeystrokeFailureText("Typing the patient number", sent.error);
    if (options.interKeyDelayMs != 0) Sleep(static_cast<DWORD>(options.interKeyDelayMs));
  }
  Sleep(kBeforeEnterMs);
  if (!ForegroundBelongsTo(processId)) {
    return "Medistar lost the foreground before the patient number could be confirmed";
  }
  if (IsStale(deadline)) return kStale;
  const KeystrokeResult sent = SendKeyPress(VK_RETURN);
  if (!sent.succeeded) return KeystrokeFailureText("Sending the Enter key", sent.error);
  return std::string();
}
