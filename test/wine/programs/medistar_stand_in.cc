// A stand-in for Medistar, run under Wine by the tests: it opens the top-level windows
// that a scene file asks for and writes everything it receives from the keyboard to an
// event file that the test reads back.
//
//   m42t.exe <scene file>
//
// The scene file is UTF-8, one instruction per line:
//   events <path>            where the events go (UTF-8 lines, written as they happen)
//   window sizing <title>    a window with a sizing border
//   window fixed <title>     a window without one, like a dialog
//   window minimized <title> a window with a sizing border, shown minimised
//   window hidden <title>    a window with a sizing border that is never shown
//   lifetime <ms>            quit after that long, so a stand-in never outlives its test
//   key-times <path>         where the arrival times of the keys go (see below)
//   foreground-when <path>   once that file exists, bring the first window to the
//                            foreground by itself, as a reminder window pops up
//
// Events: "ready" once every window exists; "activated" when one of its windows becomes
// the active window; "restored" when a minimised window is restored; "escape", "enter"
// and "char <character>" for the keys that arrive; "patient <number>" when Enter after
// typed characters has opened the patient window "T1 Patient <number> - MEDISTAR";
// "closed" when Escape has closed such a window. Escape clears what was typed and, in a
// patient window that Enter opened, closes it and brings the first window back to the
// front, as Medistar's Escape leads back from a patient's record to its start state.
//
// Key times: a first line "frequency <QueryPerformanceFrequency>", then for each key event
// above a line "<QueryPerformanceCounter> <event>", taken as the key's message is handled.
// The host's process.hrtime() reads the same counter, so the two can be compared.
#include <windows.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

HANDLE g_events = INVALID_HANDLE_VALUE;
HANDLE g_keyTimes = INVALID_HANDLE_VALUE;
std::wstring g_foregroundWhen;
std::wstring g_typed;
std::set<HWND> g_minimized;
std::set<HWND> g_patientWindows;  // opened by Enter
HWND g_first = nullptr;           // the first window of the scene

std::wstring FromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
  return wide;
}

std::string ToUtf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string text(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &text[0], n, nullptr, nullptr);
  return text;
}

// One line per event, written through at once: the test polls the file while the
// stand-in runs and may kill it at any moment.
void WriteLine(HANDLE file, const std::string& line) {
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string data = line + "\n";
  DWORD written = 0;
  WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
}

void Record(const std::string& line) { WriteLine(g_events, line); }

// The counter is read before anything is written, so that the time is the key's.
void RecordKey(const std::string& line) {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  Record(line);
  WriteLine(g_keyTimes, std::to_string(counter.QuadPart) + " " + line);
}

HANDLE CreateEventFile(const std::string& path) {
  return CreateFileW(FromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
}

constexpr UINT_PTR kLifetimeTimer = 1;
constexpr UINT_PTR kForegroundTimer = 2;

HWND OpenWindow(const std::wstring& title, bool sizing, int show = SW_SHOWNORMAL) {
  const DWORD style = sizing ? WS_OVERLAPPEDWINDOW : (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU);
  HWND window = CreateWindowExW(0, L"VelmoraMedistarStandIn", title.c_str(), style, CW_USEDEFAULT,
                                CW_USEDEFAULT, 480, 320, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window != nullptr) {
    ShowWindow(window, show);
    UpdateWindow(window);
  }
  return window;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        RecordKey("escape");
        g_typed.clear();
        if (g_patientWindows.erase(window) != 0) {
          // The first window first, so that the foreground never leaves the program.
          if (g_first != nullptr) SetForegroundWindow(g_first);
          DestroyWindow(window);
          Record("closed");
        }
      } else if (wParam == VK_RETURN) {
        RecordKey("enter");
        if (!g_typed.empty()) {
          const std::wstring number = g_typed;
          g_typed.clear();
          HWND patient = OpenWindow(L"T1 Patient " + number + L" - MEDISTAR", true);
          if (patient != nullptr) g_patientWindows.insert(patient);
          Record("patient " + ToUtf8(number));
        }
      }
      break;
    case WM_CHAR:
      // Escape and Enter arrive here too, translated; only text counts as typed. A
      // character outside the BMP comes as two WM_CHAR messages, one per surrogate.
      if (wParam >= 0x20) {
        const std::wstring unit(1, static_cast<wchar_t>(wParam));
        g_typed += unit;
        if (wParam >= 0xD800 && wParam <= 0xDFFF) {
          char hex[16];
          wsprintfA(hex, "%04X", static_cast<unsigned>(wParam));
          RecordKey(std::string("char U+") + hex);
        } else {
          RecordKey("char " + ToUtf8(unit));
        }
      }
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) Record("activated");
      break;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) {
        g_minimized.insert(window);
      } else if (g_minimized.erase(window) != 0) {
        Record("restored");
      }
      break;
    case WM_TIMER:
      if (wParam == kForegroundTimer) {
        if (GetFileAttributesW(g_foregroundWhen.c_str()) != INVALID_FILE_ATTRIBUTES) {
          KillTimer(window, kForegroundTimer);
          SetForegroundWindow(window);
        }
      } else {
        PostQuitMessage(0);
      }
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

std::vector<std::string> ReadLines(const std::wstring& path) {
  std::vector<std::string> lines;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lines;
  std::string content;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) content.append(buffer, read);
  CloseHandle(file);
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool StartsWith(const std::string& text, const char* prefix, std::string* rest) {
  const std::string p(prefix);
  if (text.compare(0, p.size(), p) != 0) return false;
  *rest = text.substr(p.size());
  return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 2) return 2;
  const std::vector<std::string> scene = ReadLines(argv[1]);
  LocalFree(argv);

  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = L"VelmoraMedistarStandIn";
  if (!RegisterClassW(&windowClass)) return 3;

  HWND first = nullptr;
  UINT lifetimeMs = 60000;
  for (const std::string& line : scene) {
    std::string rest;
    if (StartsWith(line, "events ", &rest)) {
      g_events = CreateEventFile(rest);
    } else if (StartsWith(line, "key-times ", &rest)) {
      g_keyTimes = CreateEventFile(rest);
      LARGE_INTEGER frequency;
      QueryPerformanceFrequency(&frequency);
      WriteLine(g_keyTimes, "frequency " + std::to_string(frequency.QuadPart));
    } else if (StartsWith(line, "window sizing ", &rest)) {
      HWND window = OpenWindow(FromUtf8(rest), true);
      if (first == nullptr) first = window;
    } else if (StartsWith(line, "window fixed ", &rest)) {
      HWND window = OpenWindow(FromUtf8(rest), false);
      if (first == nullptr) first = window;
    } else if (StartsWith(line, "window minimized ", &rest)) {
      HWND window = OpenWindow(FromUtf8(rest), true, SW_SHOWMINIMIZED);
      if (first == nullptr) first = window;
    } else if (StartsWith(line, "window hidden ", &rest)) {
      HWND window = OpenWindow(FromUtf8(rest), true, SW_HIDE);
      if (first == nullptr) first = window;
    } else if (StartsWith(line, "foreground-when ", &rest)) {
      g_foregroundWhen = FromUtf8(rest);
    } else if (StartsWith(line, "lifetime ", &rest)) {
      lifetimeMs = static_cast<UINT>(strtoul(rest.c_str(), nullptr, 10));
    }
  }
  if (first == nullptr) return 4;
  g_first = first;
  SetTimer(first, kLifetimeTimer, lifetimeMs, nullptr);
  if (!g_foregroundWhen.empty()) SetTimer(first, kForegroundTimer, 20, nullptr);
  Record("ready");

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (g_events != INVALID_HANDLE_VALUE) CloseHandle(g_events);
  if (g_keyTimes != INVALID_HANDLE_VALUE) CloseHandle(g_keyTimes);
  return 0;
}
