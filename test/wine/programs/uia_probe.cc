// Tells a test under Wine what creating the UI Automation client gives on this system,
// so that the test can compute the message uia-opener must reject with instead of
// writing in what one Wine version happens to do.
//
//   uia-probe.exe            tries to create CUIAutomation in a single-threaded apartment
//   uia-probe.exe <hresult>  takes the given code (hexadecimal) instead
//
// Prints, as UTF-8: the HRESULT as 0x%08X on the first line, then the system's text for
// it (one line end trimmed) or, when the system has none, the text COM error reporting
// falls back to.
#include <windows.h>
#include <objbase.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

const CLSID kCLSID_CUIAutomation = {0xFF48DBA4, 0x60EF, 0x4201, {0xAA, 0x87, 0x54, 0x10, 0x3E, 0xEF, 0x59, 0x4E}};
const IID kIID_IUIAutomation = {0x30CBE57D, 0xD9D0, 0x452A, {0xAB, 0x13, 0x7A, 0xC5, 0xAC, 0x48, 0x25, 0xEE}};

HRESULT CreateAutomationResult() {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IUnknown* automation = nullptr;
  const HRESULT result = CoCreateInstance(kCLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                          kIID_IUIAutomation, reinterpret_cast<void**>(&automation));
  if (automation != nullptr) automation->Release();
  if (SUCCEEDED(init)) CoUninitialize();
  return result;
}

std::string ToUtf8(const wchar_t* text, int length) {
  if (length <= 0) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, &utf8[0], n, nullptr, nullptr);
  return utf8;
}

std::string ErrorText(HRESULT code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&buffer), 0,
      nullptr);
  if (length > 0 && buffer != nullptr) {
    int n = static_cast<int>(length);
    if (n > 1 && buffer[n - 1] == L'\n') {
      --n;
      if (buffer[n - 1] == L'\r') --n;
    }
    const std::string text = ToUtf8(buffer, n);
    LocalFree(buffer);
    return text;
  }
  if (buffer != nullptr) LocalFree(buffer);
  char fallback[32];
  const unsigned long value = static_cast<unsigned long>(code);
  if (value >= 0x80040201UL && value <= 0x8004FFFFUL) {
    snprintf(fallback, sizeof(fallback), "IDispatch error #%d", static_cast<int>(value - 0x80040200UL));
  } else {
    snprintf(fallback, sizeof(fallback), "Unknown error 0x%0lX", value);
  }
  return fallback;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const HRESULT code = argc > 1 ? static_cast<HRESULT>(wcstoul(argv[1], nullptr, 16)) : CreateAutomationResult();
  const std::string text = ErrorText(code);
  _setmode(_fileno(stdout), _O_BINARY);  // the bytes as they are, no CR added
  printf("0x%08lX\n", static_cast<unsigned long>(code));
  fwrite(text.data(), 1, text.size(), stdout);
  fflush(stdout);
  return 0;
}
