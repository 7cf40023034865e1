#include "desktop/window_owner.h"

bool WindowBelongsTo(HWND window, DWORD processId) {
  if (!window || processId == 0) return false;
  DWORD owner = 0;
  return GetWindowThreadProcessId(window, &owner) != 0 && owner == processId;
}

bool ForegroundBelongsTo(DWORD processId) {
  return WindowBelongsTo(GetForegroundWindow(), processId);
}
