#include "desktop/input_release.h"

#include <vector>

#include "desktop/input_records.h"

namespace {

// Whether the record lets go of what the press pressed.
bool Releases(const INPUT& record, const INPUT& press) {
  INPUT release;
  if (!ReleaseOf(press, release) || record.type != release.type) return false;
  if (record.type == INPUT_MOUSE) return (record.mi.dwFlags & release.mi.dwFlags) != 0;
  return record.ki.wVk == release.ki.wVk && record.ki.wScan == release.ki.wScan &&
         record.ki.dwFlags == release.ki.dwFlags;
}

}  // namespace

bool ReleaseOf(const INPUT& press, INPUT& release) {
  if (press.type == INPUT_KEYBOARD) {
    if (press.ki.dwFlags & KEYEVENTF_KEYUP) return false;
    release = KeyboardRecord(press.ki.wVk, press.ki.wScan, press.ki.dwFlags | KEYEVENTF_KEYUP);
    return true;
  }
  if (press.type == INPUT_MOUSE) {
    // A record with the button's down and up both leaves nothing down.
    if ((press.mi.dwFlags & MOUSEEVENTF_LEFTDOWN) == 0 ||
        (press.mi.dwFlags & MOUSEEVENTF_LEFTUP) != 0) {
      return false;
    }
    release = MouseRecord(MOUSEEVENTF_LEFTUP);
    return true;
  }
  return false;
}

bool SendRelease(const INPUT& release) {
  INPUT record = release;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Cleared first, so that the last error after a refusal is this call's.
    SetLastError(ERROR_SUCCESS);
    if (SendInput(1, &record, static_cast<int>(sizeof(INPUT))) == 1) return true;
  }
  return false;
}

InputResult SendInputReleasing(const INPUT* records, UINT count) {
  // Cleared first: a SendInput that fails without setting an error reads as code 0, not
  // as whatever an earlier call left.
  SetLastError(ERROR_SUCCESS);
  // SendInput takes a non-const array; the caller's records stay untouched.
  std::vector<INPUT> sent(records, records + count);
  const UINT inserted = SendInput(count, sent.data(), static_cast<int>(sizeof(INPUT)));
  if (inserted >= count) return {inserted, 0};
  const DWORD error = GetLastError();
  // Presses in the inserted part whose release came after it, the last pressed first.
  for (UINT i = inserted; i-- > 0;) {
    INPUT release;
    if (!ReleaseOf(sent[i], release)) continue;
    bool releasedInPart = false;
    for (UINT j = i + 1; j < inserted && !releasedInPart; ++j) {
      releasedInPart = Releases(sent[j], sent[i]);
    }
    if (!releasedInPart) SendRelease(release);
  }
  return {inserted, error};
}
