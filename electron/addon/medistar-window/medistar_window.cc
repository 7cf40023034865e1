#include "medistar-window/medistar_window.h"

#include "platform/unique_handle.h"

namespace {

constexpr WCHAR kMedistarImage[] = TEXT("m42t.exe");
constexpr int kTitleBufferSize = 256;

// Handed to EnumWindows as its LPARAM; lives on the searching thread's stack.
struct MedistarSearchContext {
  const TitleTest* titleTest;
  HWND foundWindow;
};

// The Win32 form of the process's image path. The handle is closed as soon as the query
// is done, whatever its outcome.
bool ReadImagePath(DWORD processId, WideString* path) {
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return false;
  WCHAR buffer[MAX_PATH];
  DWORD size = MAX_PATH;
  // A path of 260 code units or more does not fit with its terminator and fails.
  if (!QueryFullProcessImageNameW(process.get(), 0, buffer, &size)) return false;
  path->assign(buffer, size);
  return true;
}

BOOL CALLBACK MedistarEnumProc(HWND window, LPARAM param) {
  auto* context = reinterpret_cast<MedistarSearchContext*>(param);
  // The sizing border is the only style tested: hidden and minimised Medistar windows
  // stay candidates, fixed-size dialogs and message boxes never are.
  if ((GetWindowLongW(window, GWL_STYLE) & WS_THICKFRAME) == 0) return TRUE;
  const WideString title = ReadWindowTitle(window);
  if (title.empty()) return TRUE;
  if (!(*context->titleTest)(title)) return TRUE;
  // Only now is the process looked at, so that unrelated windows never cost an
  // OpenProcess.
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId == 0) return TRUE;
  if (!IsMedistarProcess(processId)) return TRUE;
  context->foundWindow = window;
  return FALSE;
}

}  // namespace

bool IsMedistarProcess(DWORD processId) {
  WideString path;
  return ReadImagePath(processId, &path) && LowerCaseFileName(path) == kMedistarImage;
}

HWND FindMedistarWindow(const TitleTest& titleTest) {
  MedistarSearchContext context{&titleTest, nullptr};
  // A failed enumeration and one that found nothing both leave foundWindow null.
  EnumWindows(MedistarEnumProc, reinterpret_cast<LPARAM>(&context));
  return context.foundWindow;
}

WideString ReadWindowTitle(HWND window) {
  WCHAR buffer[kTitleBufferSize];
  const int length = GetWindowTextW(window, buffer, kTitleBufferSize);
  if (length <= 0) return WideString();
  return WideString(buffer, static_cast<size_t>(length));
}

WideString LowerCaseFileName(const WideString& path) {
  const size_t separator = path.find_last_of(TEXT("\\/"));
  return AsciiLower(separator == WideString::npos ? path : path.substr(separator + 1));
}

TitleContainsMarker::TitleContainsMarker(const WideString& marker)
    : foldedMarker_(AsciiLower(marker)) {}

bool TitleContainsMarker::operator()(const WideString& title) const {
  return AsciiLower(title).find(foldedMarker_) != WideString::npos;
}
