// The system's own headers for the Windows build (MSVC with the Windows SDK, or the
// mingw-w64 cross build). Module code spells strings as TEXT("...") and WCHAR, so the
// wide character versions of the API are selected here.
#pragma once

#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>

#if defined(_MSC_VER)
#include <uiautomation.h>
#else
// mingw-w64 10 ships no UI Automation client interfaces; the declarations that Wine's
// development package installs fill the gap. Its uiautomationcore.h goes first because
// the client header relies on the enums declared there. The build passes their paths in
// (see cmake/windows-x64.cmake), so nothing of Wine is copied into this tree.
#include VELMORA_WINE_UIAUTOMATIONCORE_H
#include VELMORA_WINE_UIAUTOMATIONCLIENT_H
// The UI Automation error codes (UIA_E_TIMEOUT); mingw-w64's copy of this header does not
// compile as C++.
#include VELMORA_WINE_UIAUTOMATIONCOREAPI_H
#endif

static_assert(sizeof(HRESULT) == 4, "HRESULT is 32 bits on Windows");
static_assert(sizeof(WCHAR) == 2, "WCHAR is one UTF-16 code unit");
#include "platform/win32/uia_api.h"
