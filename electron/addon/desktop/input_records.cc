#include "desktop/input_records.h"

#include <cstring>

namespace {

INPUT ZeroedRecord(DWORD type) {
  INPUT input;
  std::memset(&input, 0, sizeof(input));
  input.type = type;
  return input;
}

}  // namespace

INPUT KeyboardRecord(WORD virtualKey, WORD scanCode, DWORD flags) {
  INPUT input = ZeroedRecord(INPUT_KEYBOARD);
  input.ki.wVk = virtualKey;
  input.ki.wScan = scanCode;
  input.ki.dwFlags = flags;
  return input;
}

INPUT MouseRecord(DWORD flags) {
  INPUT input = ZeroedRecord(INPUT_MOUSE);
  input.mi.dwFlags = flags;
  return input;
}
