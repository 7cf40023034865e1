#include "title-probe/patient_title.h"

#include "medistar-window/medistar_window.h"

namespace {

constexpr WCHAR kMedistar[] = TEXT("MEDISTAR");

// The digits Medistar may put behind the T: below U+0100 only 0 to 9 and the
// superscripts two, three and one; above, whatever the system classes as a digit.
bool IsTitleDigit(WCHAR c) {
  if (c < 0x0100) {
    return (c >= TEXT('0') && c <= TEXT('9')) || c == 0x00B2 || c == 0x00B3 || c == 0x00B9;
  }
  if (c == 0xFFFF) return false;
  WORD type = 0;
  return GetStringTypeW(CT_CTYPE1, &c, 1, &type) && (type & C1_DIGIT) != 0;
}

}  // namespace

bool IsPatientWindowTitle(const WideString& title) {
  if (title.size() <= 10) return false;
  if (title[0] != TEXT('T')) return false;
  if (!IsTitleDigit(title[1])) return false;
  return title.find(kMedistar) != WideString::npos;
}

std::string ReadPatientWindowTitle() {
  HWND window = FindMedistarWindow(IsPatientWindowTitle);
  if (window == nullptr) return std::string();
  // The title is read again, as it is now: the caller wants what Medistar shows at this
  // moment. Velmora shows it to the staff as the open patient, so the second reading must
  // be a patient's title too; one that is not (retitled, closed, unreadable) is null.
  const WideString title = ReadWindowTitle(window);
  if (!IsPatientWindowTitle(title)) return std::string();
  // A title that cannot be converted is no title: null, never a wrong text.
  return WideToUtf8(title).value_or("");
}
