// Which program a window belongs to: keys go to the foreground window and clicks to the
// window under the point, whichever program that is.
#pragma once

#include "platform/windows_api.h"

// Whether the window belongs to the process. False for no window, for process 0 (a
// program that could not be identified) and when the window's owner cannot be read (it
// is gone).
bool WindowBelongsTo(HWND window, DWORD processId);

// Whether the foreground window, if there is one, belongs to the process (as above).
bool ForegroundBelongsTo(DWORD processId);
