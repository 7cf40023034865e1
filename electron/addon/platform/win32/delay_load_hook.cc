// Windows only. Every add-on imports Node-API from "node.exe" with delayed binding, but
// the host that loads it is Velmora's own executable (or libnode.dll in hosts that
// embed Node that way), whatever its file name. Before the loader would look for a file
// called node.exe, this hook hands it the module that is already in memory, so the
// Node-API functions are bound from the running host. Without it a renamed host fails
// the first Node-API call with the delay-load exception 0xC06D007E.
#include "platform/win32/win32_api.h"

#include <delayimp.h>
#include <string.h>

namespace {

FARPROC WINAPI VelmoraDelayLoadHook(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary) return nullptr;
  if (_stricmp(info->szDll, "node.exe") != 0) return nullptr;
  HMODULE host = GetModuleHandleA("libnode.dll");
  if (host == nullptr) host = GetModuleHandleA(nullptr);
  return reinterpret_cast<FARPROC>(host);
}

}  // namespace

// The loader's delay-load helper reads the hook from this variable; its declared type
// differs between toolchains (const in the Windows SDK, not in mingw-w64).
decltype(__pfnDliNotifyHook2) __pfnDliNotifyHook2 = VelmoraDelayLoadHook;
