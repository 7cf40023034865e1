#include "uia-opener/element_search.h"

#include "desktop/window_owner.h"
#include "uia-opener/workflow_timing.h"
#include "platform/unique_bstr.h"
#include "platform/unique_variant.h"

namespace {

// The condition value is a BSTR of the text's exact length, so that an embedded NUL
// stays part of it.
bool CreateNameCondition(IUIAutomation* automation, const WideString& name,
                         ComPtr<IUIAutomationCondition>& condition) {
  BSTR text = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
  if (!text) return false;
  UniqueVariant value(text);
  const auto flags = static_cast<PropertyConditionFlags>(PropertyConditionFlags_IgnoreCase |
                                                         PropertyConditionFlags_MatchSubstring);
  const HRESULT result =
      automation->CreatePropertyConditionEx(UIA_NamePropertyId, value.get(), flags, condition.put());
  return SUCCEEDED(result) && condition;
}

bool CreateAutomationIdCondition(IUIAutomation* automation, const WideString& id,
                                 ComPtr<IUIAutomationCondition>& condition) {
  BSTR text = SysAllocStringLen(id.data(), static_cast<UINT>(id.size()));
  if (!text) return false;
  UniqueVariant value(text);
  const HRESULT result =
      automation->CreatePropertyCondition(UIA_AutomationIdPropertyId, value.get(), condition.put());
  return SUCCEEDED(result) && condition;
}

bool FindFirst(IUIAutomationElement* root, TreeScope scope,
               ComPtr<IUIAutomationCondition>& condition, ComPtr<IUIAutomationElement>& found) {
  const HRESULT result = root->FindFirst(scope, condition.get(), found.put());
  condition.reset();
  return SUCCEEDED(result) && found;
}

// The name condition already let through every name that contains the prefix in any
// case, as UI Automation folds all letters; only A to Z may differ in case here, so that
// the outcome does not depend on the system's case tables.
bool BeginsWith(const UniqueBstr& name, const WideString& prefix) {
  if (name.length() < prefix.size()) return false;
  const WCHAR* text = name.get();
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (text[i] == 0 && prefix[i] == 0) return true;
    if (AsciiLowerUnit(text[i]) != AsciiLowerUnit(prefix[i])) return false;
  }
  return true;
}

// The first of the desktop's children named like name (by the name condition) that
// accept takes, in the order UI Automation lists them.
template <typename Accept>
bool FindTopLevelWindow(IUIAutomation* automation, IUIAutomationElement* desktop,
                        const WideString& name, Accept accept,
                        ComPtr<IUIAutomationElement>& found) {
  ComPtr<IUIAutomationCondition> condition;
  if (!CreateNameCondition(automation, name, condition)) return false;
  ComPtr<IUIAutomationElementArray> windows;
  const HRESULT listed = desktop->FindAll(TreeScope_Children, condition.get(), windows.put());
  condition.reset();
  if (FAILED(listed) || !windows) return false;
  int count = 0;
  if (FAILED(windows->get_Length(&count))) return false;

  ComPtr<IUIAutomationElement> candidate;
  for (int i = 0; i < count; ++i) {
    if (FAILED(windows->GetElement(i, candidate.put())) || !candidate) continue;
    if (!accept(candidate.get())) continue;
    *found.put() = candidate.detach();
    return true;
  }
  return false;
}

}  // namespace

bool FindTopLevelWindowByPrefix(IUIAutomation* automation, const WideString& prefix,
                                ComPtr<IUIAutomationElement>& found) {
  found.reset();
  ComPtr<IUIAutomationElement> desktop;
  if (FAILED(automation->GetRootElement(desktop.put())) || !desktop) return false;
  return FindTopLevelWindow(
      automation, desktop.get(), prefix,
      [&](IUIAutomationElement* candidate) {
        UniqueBstr name;
        if (FAILED(candidate->get_CurrentName(name.put())) || !name) return false;
        if (!BeginsWith(name, prefix)) return false;
        UIA_HWND handle = nullptr;
        if (FAILED(candidate->get_CurrentNativeWindowHandle(&handle)) || !handle) return false;
        return IsWindowVisible(static_cast<HWND>(handle)) != FALSE;
      },
      found);
}

bool FindElementByName(IUIAutomation* automation, IUIAutomationElement* root,
                       const WideString& name, TreeScope scope,
                       ComPtr<IUIAutomationElement>& found) {
  found.reset();
  ComPtr<IUIAutomationCondition> condition;
  if (!CreateNameCondition(automation, name, condition)) return false;
  return FindFirst(root, scope, condition, found);
}

bool FindElementByAutomationId(IUIAutomation* automation, IUIAutomationElement* root,
                               const WideString& id, ComPtr<IUIAutomationElement>& found) {
  found.reset();
  ComPtr<IUIAutomationCondition> condition;
  if (!CreateAutomationIdCondition(automation, id, condition)) return false;
  return FindFirst(root, TreeScope_Subtree, condition, found);
}

DialogSearch FindPatientSearchDialog(IUIAutomation* automation, IUIAutomationElement* mainWindow,
                                     DWORD xconcept, ComPtr<IUIAutomationElement>& found) {
  found.reset();
  const WideString text = TEXT("Patient suchen");
  // A help viewer or a browser tab may carry the dialog's title as well; the number must
  // never be written into another program, so the window's process decides.
  const auto ownWindow = [&](IUIAutomationElement* candidate) {
    UIA_HWND handle = nullptr;
    if (FAILED(candidate->get_CurrentNativeWindowHandle(&handle)) || !handle) return false;
    return WindowBelongsTo(static_cast<HWND>(handle), xconcept);
  };
  // A dialog of its own on the desktop wins over anything inside the main window.
  ComPtr<IUIAutomationElement> desktop;
  if (SUCCEEDED(automation->GetRootElement(desktop.put())) && desktop) {
    if (xconcept == 0) {
      ComPtr<IUIAutomationElement> unknown;
      if (FindTopLevelWindow(automation, desktop.get(), text,
                             [](IUIAutomationElement*) { return true; }, unknown)) {
        return DialogSearch::Unidentified;
      }
    } else if (FindTopLevelWindow(automation, desktop.get(), text, ownWindow, found)) {
      return DialogSearch::Found;
    }
  }
  return FindElementByName(automation, mainWindow, text, TreeScope_Subtree, found)
             ? DialogSearch::Found
             : DialogSearch::NotFound;
}

bool WaitForElement(ULONGLONG timeLimitMs, const std::function<bool()>& attempt) {
  const ULONGLONG deadline = GetTickCount64() + timeLimitMs;
  for (;;) {
    if (attempt()) return true;
    if (GetTickCount64() >= deadline) return false;
    Sleep(kPollIntervalMs);
  }
}
