// Owner of a VARIANT and of what it holds: initialized on construction, cleared (which
// frees a VT_BSTR's string) on destruction.
#pragma once

#include "platform/windows_api.h"

class UniqueVariant {
 public:
  UniqueVariant() { VariantInit(&value_); }
  // Takes ownership of text (which may be null) as a VT_BSTR value.
  explicit UniqueVariant(BSTR text) : UniqueVariant() {
    value_.vt = VT_BSTR;
    value_.bstrVal = text;
  }
  ~UniqueVariant() { VariantClear(&value_); }
  UniqueVariant(const UniqueVariant&) = delete;
  UniqueVariant& operator=(const UniqueVariant&) = delete;

  VARIANT& get() { return value_; }

 private:
  VARIANT value_;
};
