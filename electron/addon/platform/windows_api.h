// The one door to the Windows API for every module source.
//
// On Windows the system's own headers are used. Everywhere else the same names are
// declared by the simulated desktop, which implements them in memory so that the real
// modules can be built and tested on a machine without Windows.
#pragma once

#ifdef _WIN32
#include "platform/win32/win32_api.h"
#else
#include "platform/sim/winsim_api.h"
#endif
