// What a field of the simulated tree does with what it is given: typed characters, the
// select-all shortcut, the Delete key and SetValue. A read-only field of Windows (an edit
// control with ES_READONLY) ignores typing, Delete and a value alike; a length limit cuts
// what comes in; a field that ignores Ctrl+A keeps its old content, and the typed digits
// go in at the caret. Delete, as in an edit control, removes the selection, or without
// one the character after the caret (nothing at the end).
#include "platform/sim/uia_tree.h"

namespace winsim {

namespace {

// The provider's refusal to change a read-only value.
constexpr HRESULT UIA_E_INVALIDOPERATION = static_cast<HRESULT>(0x80131509);

bool ControlDown(const Desktop& desktop) {
  const std::set<int>& down = desktop.keysDown;
  return down.count(VK_CONTROL) || down.count(VK_LCONTROL) || down.count(VK_RCONTROL);
}

}  // namespace

void UiaTree::TypeInto(Desktop& desktop, UiaNode& field, const INPUT& input) {
  if (input.ki.dwFlags & KEYEVENTF_KEYUP) return;
  if (!field.enabled) return;
  char16_t typed = 0;
  if (input.ki.dwFlags & KEYEVENTF_UNICODE) {
    typed = input.ki.wScan;
  } else if (input.ki.wVk == 0x41) {
    if (ControlDown(desktop)) {
      if (!field.ignoresSelectAll) field.selected = true;
      return;
    }
    typed = u'a';
  } else if (input.ki.wVk == VK_DELETE) {
    if (!field.takesKeys) return;
    if (field.selected) {
      field.value.clear();
      field.caret = 0;
    } else if (field.caret < field.value.size()) {
      field.value.erase(field.caret, 1);
    }
    field.selected = false;
    return;
  } else {
    return;
  }
  if (!field.takesKeys) return;
  if (field.selected) {
    field.value.clear();
    field.caret = 0;
  }
  field.selected = false;
  if (field.maxLength != 0 && field.value.size() >= field.maxLength) return;
  field.value.insert(field.caret, 1, typed);
  ++field.caret;
}

HRESULT UiaTree::SetFieldValue(UiaNode& field, const std::u16string& text) {
  if (HRESULT refused = RefusalWhenDisabled(field); FAILED(refused)) return refused;
  if (!field.takesKeys) return UIA_E_INVALIDOPERATION;
  // Cut to the limit, and still reported as done.
  field.value = field.maxLength != 0 ? text.substr(0, field.maxLength) : text;
  field.selected = false;
  // New text puts an edit control's caret at its start.
  field.caret = 0;
  return S_OK;
}

}  // namespace winsim
