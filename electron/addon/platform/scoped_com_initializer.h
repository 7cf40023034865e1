// The calling thread's COM apartment for the life of this object. Keeps the result of
// CoInitializeEx and undoes every successful initialization, S_FALSE included (the
// thread already had an apartment of this kind, and Windows counts that call too).
// Declare COM pointers after it, so that they are released before the apartment is left.
#pragma once

#include "platform/windows_api.h"

class ScopedComInitializer {
 public:
  explicit ScopedComInitializer(DWORD coInit) : result_(CoInitializeEx(nullptr, coInit)) {}
  ~ScopedComInitializer() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ScopedComInitializer(const ScopedComInitializer&) = delete;
  ScopedComInitializer& operator=(const ScopedComInitializer&) = delete;

  HRESULT result() const { return result_; }
  bool Succeeded() const { return SUCCEEDED(result_); }

 private:
  const HRESULT result_;
};
