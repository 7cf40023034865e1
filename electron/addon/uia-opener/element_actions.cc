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

// UI Automation stops waiting for the provider after its transaction timeout while the
// provider carries on, as a button that opens a modal dialog does: the element has been
// activated, and activating it once more by another way would do it twice.
bool Activated(HRESULT result) {
  return SUCCEEDED(result) || result == static_cast<HRESULT>(UIA_E_TIMEOUT);
}

bool BelongsTo(HWND window, DWORD owner) {
  if (!window || owner == 0) return false;
  DWORD process = 0;
  return GetWindowThreadProcessId(window, &process) != 0 && process == owner;
}

bool ClickWithMouse(IUIAutomationElement* element, DWORD owner) {
  POINT point{0, 0};
  BOOL gotClickable = FALSE;
  if (FAILED(element->GetClickablePoint(&point, &gotClickable)) || !gotClickable) return false;
  // The click goes to whatever window lies at the point; one of another program lying
  // over x.concept would take it.
  const HWND under = WindowFromPoint(point);
  if (!under || !BelongsTo(GetAncestor(under, GA_ROOT), owner)) return false;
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

// Keystrokes go to the foreground window, whichever program it belongs to.
bool OwnerInForeground(DWORD owner) { return BelongsTo(GetForegroundWindow(), owner); }

// SetFocus may succeed without moving the focus; and keystrokes into another field of the
// dialog would search for something else.
bool HasKeyboardFocus(IUIAutomation* automation, IUIAutomationElement* element) {
  ComPtr<IUIAutomationElement> focused;
  if (FAILED(automation->GetFocusedElement(focused.put())) || !focused) return false;
  BOOL same = FALSE;
  return SUCCEEDED(automation->CompareElements(focused.get(), element, &same)) && same;
}

}  // namespace

bool ClickElement(IUIAutomationElement* element, DWORD owner) {
  if (WithPattern<IUIAutomationInvokePattern>(
          element, UIA_InvokePatternId, IID_IUIAutomationInvokePattern,
          [](IUIAutomationInvokePattern* pattern) { return Activated(pattern->Invoke()); })) {
    return true;
  }
  if (WithPattern<IUIAutomationLegacyIAccessiblePattern>(
          element, UIA_LegacyIAccessiblePatternId, IID_IUIAutomationLegacyIAccessiblePattern,
          [](IUIAutomationLegacyIAccessiblePattern* pattern) {
            return Activated(pattern->DoDefaultAction());
          })) {
    return true;
  }
  if (WithPattern<IUIAutomationExpandCollapsePattern>(
          element, UIA_ExpandCollapsePatternId, IID_IUIAutomationExpandCollapsePattern,
          [](IUIAutomationExpandCollapsePattern* pattern) {
            return Activated(pattern->Expand());
          })) {
    return true;
  }
  return ClickWithMouse(element, owner);
}

WriteOutcome SetElementText(IUIAutomation* automation, IUIAutomationElement* element,
                            const WideString& text, DWORD owner) {
  // Its result is not examined: whether the focus moved is asked before any key is sent.
  element->SetFocus();
  if (SetThroughValuePattern(element, text)) return WriteOutcome::Written;
  if (!OwnerInForeground(owner)) return WriteOutcome::ForegroundLost;
  if (!HasKeyboardFocus(automation, element)) return WriteOutcome::FocusElsewhere;
  return TypeText(text) ? WriteOutcome::Written : WriteOutcome::KeystrokeRefused;
}
