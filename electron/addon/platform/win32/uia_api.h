// What the module code needs of UI Automation beyond the system headers that
// win32_api.h includes: the identifiers of the automation class and of the interfaces
// used, defined from their published values (no import library of this toolchain
// carries them all), and the spellings in which Wine's declarations differ from the
// Windows SDK's.
#pragma once

#if !defined(_MSC_VER)
// Wine spells the scope TreeScope_SubTree and predates the substring flag (Windows 10).
constexpr TreeScope TreeScope_Subtree = TreeScope_SubTree;
constexpr PropertyConditionFlags PropertyConditionFlags_MatchSubstring =
    static_cast<PropertyConditionFlags>(0x2);

// Wine only forward-declares these two; their layouts are those of the SDK's
// UIAutomationClient.idl, since the system's own objects are called through them.
struct IUIAutomationInvokePattern : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};

struct IUIAutomationExpandCollapsePattern : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Expand() = 0;
  virtual HRESULT STDMETHODCALLTYPE Collapse() = 0;
  // The state is an ExpandCollapseState, which Wine's headers do not declare.
  virtual HRESULT STDMETHODCALLTYPE get_CurrentExpandCollapseState(int* state) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CachedExpandCollapseState(int* state) = 0;
};
#endif

// selectany: every source that includes this header may define them, the linker keeps one.
EXTERN_C const CLSID DECLSPEC_SELECTANY CLSID_CUIAutomation = {
    0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
EXTERN_C const IID DECLSPEC_SELECTANY IID_IUIAutomation = {
    0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
EXTERN_C const IID DECLSPEC_SELECTANY IID_IUIAutomationInvokePattern = {
    0xfb377fbe, 0x8ea6, 0x46d5, {0x9c, 0x73, 0x64, 0x99, 0x64, 0x2d, 0x30, 0x59}};
EXTERN_C const IID DECLSPEC_SELECTANY IID_IUIAutomationLegacyIAccessiblePattern = {
    0x828055ad, 0x355b, 0x4435, {0x86, 0xd5, 0x3b, 0x51, 0xc1, 0x4a, 0x9b, 0x1b}};
EXTERN_C const IID DECLSPEC_SELECTANY IID_IUIAutomationExpandCollapsePattern = {
    0x619be086, 0x1f4e, 0x4ee4, {0xba, 0xfa, 0x21, 0x01, 0x28, 0x73, 0x87, 0x30}};
EXTERN_C const IID DECLSPEC_SELECTANY IID_IUIAutomationValuePattern = {
    0xa94cd8b1, 0x0844, 0x4cd6, {0x9d, 0x2d, 0x64, 0x05, 0x37, 0xab, 0x39, 0xe9}};
