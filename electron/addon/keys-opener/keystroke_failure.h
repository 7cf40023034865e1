// The message for a keystroke that Windows refused.
#pragma once

#include <string>

#include "platform/windows_api.h"

// "<step> failed (error <code>)", with an explanation for access denied: the session was
// locked or showed a security prompt when the input desktop is another now, else the
// rights of the two programs.
std::string KeystrokeFailureText(const std::string& step, DWORD error);
