#include "uia-opener/element_actions.h"

#include "common/input_records.h"
#include "platform/com_ptr.h"
#include "platform/unique_bstr.h"

namespace {

// Runs act on the element's pattern when the element offers it; false when it does not
// or when act reports failure.
template <typename Pattern, typename Act>
bool WithPattern(IUIAutomationElement* element, PATTERNID patternId, REFIID iid, Act act) {
  ComPtr<Pattern> pattern;
  if (FAILED(element->GetCurrentPatternAs(patternId, iid, pattern.put_void())) || !pattern) {
    return false;
  }
  return act(pattern.get());
}

bool ClickWithMouse(IUIAutomationElement* element) {
  POINT point{0, 0};
  BOOL gotClickable = FALSE;
  if (FAILED(element->GetClickablePoint(&point, &gotClickable)) || !gotClickable) return false;
  if (!SetCursorPos(point.x, point.y)) return false;
  // No move or absolute flag: the click lands where the cursor now is.
  INPUT click[2] = {MouseRecord(MOUSEEVENTF_LEFTDOWN), MouseRecord(MOUSEEVENTF_LEFTUP)};
  return SendInput(2, click, static_cast<int>(sizeof(INPUT))) == 2;
}

bool SendKey(WORD virtualKey, WORD scan, DWORD flags) {
  INPUT key = KeyboardRecord(virtualKey, scan, flags);
  return SendInput(1, &key, static_cast<int>(sizeof(INPUT))) == 1;
}

bool SendCharacter(WCHAR unit) {
  const WORD scan = static_cast<WORD>(unit);
  INPUT character[2] = {KeyboardRecord(0, scan, KEYEVENTF_UNICODE),
                        KeyboardRecord(0, scan, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP)};
  return SendInput(2, character, static_cast<int>(sizeof(INPUT))) == 2;
}

bool SetThroughValuePattern(IUIAutomationElement* element, const WideString& text) {
  return WithPattern<IUIAutomationValuePattern>(
      element, UIA_ValuePatternId, IID_IUIAutomationValuePattern,
      [&](IUIAutomationValuePattern* pattern) {
        BOOL readOnly = TRUE;
        if (FAILED(pattern->get_CurrentIsReadOnly(&readOnly)) || readOnly) return false;
        UniqueBstr value(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
        if (!value) return false;
        return SUCCEEDED(pattern->SetValue(value.get()));
      });
}

bool TypeText(const WideString& text) {
  // All four select-all events go out even when one is refused, so that Ctrl is not
  // left down; but typing into a field whose old content was not selected would add
  // to it, so a refused select-all types nothing.
  const WORD keyA = 0x41;
  const WORD control = static_cast<WORD>(VK_CONTROL);
  bool selected = SendKey(control, 0, 0);
  selected = SendKey(keyA, 0, 0) && selected;
  selected = SendKey(keyA, 0, KEYEVENTF_KEYUP) && selected;
  selected = SendKey(control, 0, KEYEVENTF_KEYUP) && selected;
  if (!selected) return false;
  // A character outside the BMP goes out as its two surrogates, one call each.
  for (WCHAR unit : text) {
    if (!SendCharacter(unit)) return false;
  }
  return true;
}

}  // namespace

bool ClickElement(IUIAutomationElement* element) {
  if (WithPattern<IUIAutomationInvokePattern>(
          element, UIA_InvokePatternId, IID_IUIAutomationInvokePattern,
          [](IUIAutomationInvokePattern* pattern) { return SUCCEEDED(pattern->Invoke()); })) {
    return true;
  }
  if (WithPattern<IUIAutomationLegacyIAccessiblePattern>(
          element, UIA_LegacyIAccessiblePatternId, IID_IUIAutomationLegacyIAccessiblePattern,
          [](IUIAutomationLegacyIAccessiblePattern* pattern) {
            return SUCCEEDED(pattern->DoDefaultAction());
          })) {
    return true;
  }
  if (WithPattern<IUIAutomationExpandCollapsePattern>(
          element, UIA_ExpandCollapsePatternId, IID_IUIAutomationExpandCollapsePattern,
          [](IUIAutomationExpandCollapsePattern* pattern) {
            return SUCCEEDED(pattern->Expand());
          })) {
    return true;
  }
  return ClickWithMouse(element);
}

bool SetElementText(IUIAutomationElement* element, const WideString& text) {
  // Where the focus ends up is not checked: the keystrokes go wherever it is.
  element->SetFocus();
  if (SetThroughValuePattern(element, text)) return true;
  return TypeText(text);
}
