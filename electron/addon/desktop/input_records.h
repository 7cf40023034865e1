// INPUT records for SendInput, with every field that is not given zero (union padding,
// time and extra information included): a stray byte would be a different event.
#pragma once

#include "platform/windows_api.h"

INPUT KeyboardRecord(WORD virtualKey, WORD scanCode, DWORD flags);
// A mouse event at the cursor: no move, no absolute position.
INPUT MouseRecord(DWORD flags);
