// The call's deadline: a GetTickCount64 value past which what the user asked for is too
// old to be done (the outside program or a call ahead of this one hung), and the call's
// workflow must not act any more.
#pragma once

#include "platform/windows_api.h"

// Asked right before every act, after every other test and every call that may block.
inline bool IsStale(ULONGLONG deadline) { return GetTickCount64() > deadline; }
