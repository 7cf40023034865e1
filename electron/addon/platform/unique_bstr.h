// Owner of a BSTR, given back with SysFreeString.
#pragma once

#include "platform/windows_api.h"

class UniqueBstr {
 public:
  UniqueBstr() = default;
  explicit UniqueBstr(BSTR text) : text_(text) {}
  ~UniqueBstr() { reset(); }
  UniqueBstr(const UniqueBstr&) = delete;
  UniqueBstr& operator=(const UniqueBstr&) = delete;

  BSTR get() const { return text_; }
  explicit operator bool() const { return text_ != nullptr; }
  UINT length() const { return SysStringLen(text_); }
  // For an out-parameter; frees what is held first.
  BSTR* put() {
    reset();
    return &text_;
  }
  BSTR detach() {
    BSTR text = text_;
    text_ = nullptr;
    return text;
  }
  void reset() {
    if (text_) SysFreeString(text_);
    text_ = nullptr;
  }

 private:
  BSTR text_ = nullptr;
};
