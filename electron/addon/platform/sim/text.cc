// Code-page conversion (CP_UTF8) and character types, with Windows' handling of
// ill-formed text: every maximal ill-formed subsequence becomes one U+FFFD.
#include <string>

#include "platform/sim/desktop.h"

using winsim::Call;

namespace {

constexpr char16_t kReplacement = 0xFFFD;

void AppendCodePoint(std::u16string& out, uint32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

std::u16string DecodeUtf8(const unsigned char* s, size_t n) {
  std::u16string out;
  size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int need = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the first continuation byte
    uint32_t cp = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1, cp = b & 0x1F;
    } else if (b == 0xE0) {
      need = 2, cp = b & 0x0F, lo = 0xA0;
    } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
      need = 2, cp = b & 0x0F;
    } else if (b == 0xED) {
      need = 2, cp = b & 0x0F, hi = 0x9F;  // no encoded surrogates
    } else if (b == 0xF0) {
      need = 3, cp = b & 0x07, lo = 0x90;
    } else if (b >= 0xF1 && b <= 0xF3) {
      need = 3, cp = b & 0x07;
    } else if (b == 0xF4) {
      need = 3, cp = b & 0x07, hi = 0x8F;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool complete = true;
    for (int k = 0; k < need; ++k, ++j) {
      const unsigned char c = j < n ? s[j] : 0;
      const unsigned char min = k == 0 ? lo : 0x80, max = k == 0 ? hi : 0xBF;
      if (j >= n || c < min || c > max) {
        complete = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (complete) {
      AppendCodePoint(out, cp);
    } else {
      out.push_back(kReplacement);
    }
    i = j;
  }
  return out;
}

std::string EncodeUtf8(const char16_t* s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    uint32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// Shared tail of both conversions: a size query without a buffer, else a copy that
// must fit whole.
template <typename Out, typename Converted>
int Deliver(const Converted& converted, Out* out, int outSize) {
  const int needed = static_cast<int>(converted.size());
  if (outSize == 0) return needed;
  if (outSize < needed) {
    winsim::SetThreadError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  for (int i = 0; i < needed; ++i) out[i] = static_cast<Out>(converted[i]);
  return needed;
}

// Decimal digits of the Unicode character database in the Basic Multilingual Plane:
// the first code unit of each run of ten.
constexpr char16_t kDigitZeros[] = {
    0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6,
    0x0C66, 0x0CE6, 0x0D66, 0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0,
    0x1810, 0x1946, 0x19D0, 0x1A80, 0x1A90, 0x1B50, 0x1BB0, 0x1C40, 0x1C50, 0xA620,
    0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10};

bool IsDigit(char16_t c) {
  if (c == 0x00B2 || c == 0x00B3 || c == 0x00B9) return true;  // superscripts 2, 3 and 1
  for (char16_t zero : kDigitZeros) {
    if (c >= zero && c < zero + 10) return true;
  }
  return false;
}

}  // namespace

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int size, LPWSTR wide,
                               int wideSize) {
  Call call("MultiByteToWideChar", {{"codePage", codePage},
                                    {"flags", flags},
                                    {"size", size},
                                    {"wideSize", wideSize}});
  if (call.Fail()) return 0;
  if (codePage != CP_UTF8 || flags != 0 || size == 0 || !text || wideSize < 0) {
    winsim::SetThreadError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const size_t n = size < 0 ? std::char_traits<char>::length(text) + 1 : static_cast<size_t>(size);
  const int result =
      Deliver(DecodeUtf8(reinterpret_cast<const unsigned char*>(text), n), wide, wideSize);
  call.Result("result", result);
  return result;
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int size, LPSTR text,
                               int textSize, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  Call call("WideCharToMultiByte", {{"codePage", codePage},
                                    {"flags", flags},
                                    {"size", size},
                                    {"textSize", textSize}});
  if (call.Fail()) return 0;
  // For CP_UTF8 Windows insists on no default character.
  if (codePage != CP_UTF8 || flags != 0 || size == 0 || !wide || textSize < 0 || defaultChar ||
      usedDefaultChar) {
    winsim::SetThreadError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const size_t n =
      size < 0 ? std::char_traits<char16_t>::length(wide) + 1 : static_cast<size_t>(size);
  const int result = Deliver(EncodeUtf8(wide, n), text, textSize);
  call.Result("result", result);
  return result;
}

BOOL WINAPI GetStringTypeW(DWORD infoType, LPCWSTR text, int size, LPWORD types) {
  Call call("GetStringTypeW", {{"infoType", infoType}, {"size", size}});
  if (call.Fail()) return FALSE;
  if (infoType != CT_CTYPE1 || !text || !types || size == 0) {
    winsim::SetThreadError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const size_t n =
      size < 0 ? std::char_traits<char16_t>::length(text) + 1 : static_cast<size_t>(size);
  for (size_t i = 0; i < n; ++i) types[i] = IsDigit(text[i]) ? C1_DIGIT : 0;
  return TRUE;
}
