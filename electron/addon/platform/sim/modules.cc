// The modules mapped into the process, as far as run-time lookups of the modules reach
// them: user32 and kernel32 from the system directory and the host's executable. Of their
// exports only what a lookup asks for is modelled; every other name is not found, which
// is stricter than Windows and never easier.
#include <string>

#include "platform/sim/desktop.h"

using winsim::Call;

namespace {

struct Module {
  uintptr_t handle;
  const char16_t* path;
};

// The handles are the modules' base addresses on Windows; these are made up.
constexpr Module kModules[] = {
    {0x7ff810000000, u"C:\\Program Files\\Velmora\\Velmora.exe"},
    {0x7ffa20000000, u"C:\\Windows\\System32\\user32.dll"},
    {0x7ffa30000000, u"C:\\Windows\\System32\\kernel32.dll"},
};
constexpr uintptr_t kExecutable = kModules[0].handle;
constexpr uintptr_t kUser32 = kModules[1].handle;

// The loader compares module names without regard to case.
std::u16string Folded(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return text;
}

// A name with a path is compared with the whole path, one without with the file name.
// Without an extension ".dll" is meant; a trailing point says the name has none.
bool Names(const Module& module, std::u16string name) {
  const std::u16string path(module.path);
  const size_t nameStart = name.rfind(u'\\') == std::u16string::npos ? 0 : name.rfind(u'\\') + 1;
  const std::u16string file = name.substr(nameStart);
  if (!file.empty() && file.back() == u'.') {
    name.pop_back();
  } else if (file.find(u'.') == std::u16string::npos) {
    name += u".dll";
  }
  const std::u16string compared = nameStart == 0 ? path.substr(path.rfind(u'\\') + 1) : path;
  return Folded(name) == Folded(compared);
}

FARPROC AsProc(DPI_AWARENESS_CONTEXT(WINAPI* function)(DPI_AWARENESS_CONTEXT)) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(function));
}

}  // namespace

HMODULE WINAPI GetModuleHandleW(LPCWSTR name) {
  Call call("GetModuleHandleW", {{"name", name ? std::u16string(name) : u"(null)"}});
  if (call.Fail()) return nullptr;
  uintptr_t found = 0;
  if (name == nullptr) {
    found = kExecutable;
  } else {
    for (const Module& module : kModules) {
      if (Names(module, name)) found = module.handle;
    }
  }
  call.Result("module", static_cast<int64_t>(found));
  if (found == 0) winsim::SetThreadError(ERROR_MOD_NOT_FOUND);
  return reinterpret_cast<HMODULE>(found);
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  const uintptr_t handle = module ? reinterpret_cast<uintptr_t>(module) : kExecutable;
  // An ordinal comes in the low word of the pointer, with the high word zero.
  const bool byOrdinal = (reinterpret_cast<uintptr_t>(name) >> 16) == 0;
  std::u16string procedure;
  if (!byOrdinal) {
    for (const char* c = name; *c; ++c) procedure += static_cast<char16_t>(static_cast<unsigned char>(*c));
  }
  Call call("GetProcAddress", {{"module", static_cast<int64_t>(handle)},
                               {"name", byOrdinal ? u"(ordinal)" : procedure}});
  if (call.Fail()) return nullptr;
  bool known = false;
  for (const Module& m : kModules) known = known || m.handle == handle;
  FARPROC found = nullptr;
  if (!known) {
    winsim::SetThreadError(ERROR_MOD_NOT_FOUND);
  } else if (handle == kUser32 && procedure == u"SetThreadDpiAwarenessContext" &&
             !call.desktop().user32Lacks.count("SetThreadDpiAwarenessContext")) {
    found = AsProc(&winsim::SetThreadDpiAwarenessContext);
  } else {
    winsim::SetThreadError(ERROR_PROC_NOT_FOUND);
  }
  call.Result("found", found != nullptr);
  return found;
}
