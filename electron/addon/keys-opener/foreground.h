// Bringing another program's window to the foreground.
#pragma once

#include "platform/windows_api.h"

// Whether the foreground window, if there is one, belongs to the process.
bool ForegroundBelongsTo(DWORD processId);

constexpr ULONGLONG kForceForegroundLimitMs = 5000;

// Tries to activate the window until any window of its process is in the foreground
// (true) or kForceForegroundLimitMs have passed (false). The test after the last pause
// counts even when the pause ended past the limit; an attempt that returns past it fails,
// whatever it then finds. Leaves no thread attachment and the foreground lock timeout as
// it found it.
bool ForceForeground(HWND window, DWORD processId);
