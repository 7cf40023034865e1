// Whether another program runs with higher rights than this one: Windows drops input
// sent to it without saying so.
#pragma once

#include "platform/windows_api.h"

// True when the process's integrity level is above the current process's, or when the
// process or its token may not be opened for lack of rights. The current process's level
// that cannot be read counts as medium (a program started normally); the other
// process's that cannot be read for another reason reads as false. Every handle opened
// is closed again.
bool RunsWithHigherRights(DWORD processId);
