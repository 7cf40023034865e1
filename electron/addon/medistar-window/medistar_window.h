// The search for Medistar's window among the desktop's top-level windows, shared by the
// two modules that act on Medistar; they differ only in the title test they pass.
#pragma once

#include <functional>

#include "desktop/text.h"
#include "platform/windows_api.h"

// Answers whether a window title is the one the caller looks for.
using TitleTest = std::function<bool(const WideString& title)>;

// The first top-level window, in enumeration order, that has a sizing border, a
// non-empty title that passes the test, and belongs to a process whose image file is
// m42t.exe; null when there is none. Reports no errors: a window whose queries fail is
// just not a candidate.
HWND FindMedistarWindow(const TitleTest& titleTest);

// The window's title through a 256-unit buffer: at most 255 code units, "" when the
// window has none or it cannot be read.
WideString ReadWindowTitle(HWND window);

// Whether the process runs m42t.exe (the file name compared without regard to the case
// of A to Z). Opens and closes its own handle.
bool IsMedistarProcess(DWORD processId);

// The file name after the last '\' or '/', folded with AsciiLower (desktop/text.h).
WideString LowerCaseFileName(const WideString& path);

// Passes titles that contain the marker, with A to Z compared without regard to case.
class TitleContainsMarker {
 public:
  explicit TitleContainsMarker(const WideString& marker);
  bool operator()(const WideString& title) const;

 private:
  WideString foldedMarker_;
};
