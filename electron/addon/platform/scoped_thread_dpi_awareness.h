// The calling thread's DPI awareness, set for the life of this object and then put back.
// SetThreadDpiAwarenessContext returns the old context, or null when it left the thread
// as it was; only a context it returned is put back, so a null one (Wine 8 returns null
// although it takes the new context) is never passed to it.
#pragma once

#include "platform/windows_api.h"

class ScopedThreadDpiAwareness {
 public:
  explicit ScopedThreadDpiAwareness(DPI_AWARENESS_CONTEXT context)
      : previous_(SetThreadDpiAwarenessContext(context)) {}
  ~ScopedThreadDpiAwareness() {
    if (previous_) SetThreadDpiAwarenessContext(previous_);
  }
  ScopedThreadDpiAwareness(const ScopedThreadDpiAwareness&) = delete;
  ScopedThreadDpiAwareness& operator=(const ScopedThreadDpiAwareness&) = delete;

  // Whether the thread was given the context (as far as the system said so).
  explicit operator bool() const { return previous_ != nullptr; }

 private:
  const DPI_AWARENESS_CONTEXT previous_;
};
