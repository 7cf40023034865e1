// Restoring the outside program's minimised window before anything is sent to it.
#pragma once

#include "platform/windows_api.h"

// What the restore's animation is given before the window is activated.
constexpr DWORD kAfterRestoreMs = 300;

// Restores the window when it is minimised and pauses kAfterRestoreMs, then tests the
// call's deadline (a GetTickCount64 value) again. False when the call is stale: before the
// restore (the search and the checks before it may have hung, and a window restored
// minutes late would cover whatever the user does now; nothing is restored then) or
// after it (the restore into a program that stopped answering can return minutes later).
bool RestoreIfMinimised(HWND window, ULONGLONG deadline);
