#include "desktop/restore.h"

#include "desktop/deadline.h"

bool RestoreIfMinimised(HWND window, ULONGLONG deadline) {
  if (IsIconic(window)) {
    if (IsStale(deadline)) return false;
    ShowWindow(window, SW_RESTORE);
    Sleep(kAfterRestoreMs);
  }
  return !IsStale(deadline);
}
