// Conversions between the UTF-8 of JavaScript strings and the UTF-16 of Windows.
#pragma once

#include <string>

#include "platform/windows_api.h"

// A UTF-16 string as the Windows API takes it.
using WideString = std::basic_string<WCHAR>;

// Never fails: ill-formed UTF-8 becomes U+FFFD, a failed conversion gives "".
WideString Utf8ToWide(const std::string& utf8);
// Never fails: an unpaired surrogate becomes U+FFFD, a failed conversion gives "".
std::string WideToUtf8(const WideString& wide);
