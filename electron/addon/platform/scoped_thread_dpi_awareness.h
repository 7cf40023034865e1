// The calling thread's DPI awareness, set for the life of this object and then put back.
// SetThreadDpiAwarenessContext returns the old context, or null when it left the thread
// as it was; only a context it returned is put back, so a null one (Wine 8 returns null
// although it takes the new context) is never passed to it.
//
// The function came with Windows 10 version 1607. It is looked up in user32 when it is
// needed rather than imported, so that the module still loads on an older Windows; there
// the thread keeps the awareness it has, as when the system refuses the context.
#pragma once

#include "platform/windows_api.h"

class ScopedThreadDpiAwareness {
 public:
  explicit ScopedThreadDpiAwareness(DPI_AWARENESS_CONTEXT context)
      : set_(FindSetThreadDpiAwarenessContext()), previous_(set_ ? set_(context) : nullptr) {}
  ~ScopedThreadDpiAwareness() {
    if (previous_) set_(previous_);
  }
  ScopedThreadDpiAwareness(const ScopedThreadDpiAwareness&) = delete;
  ScopedThreadDpiAwareness& operator=(const ScopedThreadDpiAwareness&) = delete;

  // Whether the thread was given the context (as far as the system said so).
  explicit operator bool() const { return previous_ != nullptr; }

 private:
  using SetContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);

  static SetContext FindSetThreadDpiAwarenessContext() {
    // The module imports from user32, so user32 is loaded for as long as the module is,
    // and a handle from GetModuleHandleW needs no release.
    const HMODULE user32 = GetModuleHandleW(TEXT("user32.dll"));
    if (!user32) return nullptr;
    const FARPROC found = GetProcAddress(user32, "SetThreadDpiAwarenessContext");
    return found ? reinterpret_cast<SetContext>(reinterpret_cast<void*>(found)) : nullptr;
  }

  const SetContext set_;
  const DPI_AWARENESS_CONTEXT previous_;
};
