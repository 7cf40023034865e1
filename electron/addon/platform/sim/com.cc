// COM apartments per thread, CoCreateInstance of the automation class, BSTRs and
// VARIANTs.
#include <cstdlib>
#include <cstring>

#include "platform/sim/com_desktop.h"

using winsim::Call;
using winsim::ComDesktop;

namespace winsim {

ComDesktop& ComDesktop::Get() {
  static ComDesktop com;
  return com;
}

void ComDesktop::Reset() {
  ++epoch;
  sceneApartment = 0;
  sceneApartmentSet = false;
  apartments.clear();
  messages.clear();
  // Memory of an earlier scene is forgotten, not freed: a late free of it counts as bad.
  bstrs.clear();
  variants.clear();
  localMemory.clear();
  badFrees = 0;
  liveObjects = 0;
  lateReleases = 0;
}

ThreadApartment& ApartmentOf(ComDesktop& com, DWORD thread) {
  auto found = com.apartments.find(thread);
  if (found != com.apartments.end()) return found->second;
  // A pool thread that other code left in an apartment before the module got it.
  ThreadApartment& apartment = com.apartments[thread];
  if (com.sceneApartmentSet) {
    apartment.kind = com.sceneApartment;
    apartment.inits = apartment.preset = 1;
  }
  return apartment;
}

BSTR AllocBstr(ComDesktop& com, const char16_t* text, UINT length) {
  // Laid out as Windows does: a 32-bit byte count before the characters, a terminator
  // after them.
  auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + (length + 1) * sizeof(OLECHAR)));
  if (!block) return nullptr;
  const uint32_t bytes = length * sizeof(OLECHAR);
  std::memcpy(block, &bytes, sizeof bytes);
  BSTR chars = reinterpret_cast<BSTR>(block + sizeof(uint32_t));
  if (text) {
    std::memcpy(chars, text, length * sizeof(OLECHAR));
  } else {
    std::memset(chars, 0, length * sizeof(OLECHAR));
  }
  chars[length] = 0;
  com.bstrs[chars] = length;
  return chars;
}

bool IsLiveBstr(ComDesktop& com, BSTR text) { return text && com.bstrs.count(text) != 0; }

}  // namespace winsim

HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD coInit) {
  Call call("CoInitializeEx", {{"coInit", coInit}});
  if (const winsim::FailureRule* rule = call.Fail()) {
    return static_cast<HRESULT>(rule->result.value_or(E_FAIL));
  }
  if (reserved != nullptr) return E_INVALIDARG;
  winsim::ThreadApartment& apartment =
      winsim::ApartmentOf(ComDesktop::Get(), winsim::CurrentThreadId());
  HRESULT result = S_OK;
  if (apartment.inits > 0 && apartment.kind != coInit) {
    result = RPC_E_CHANGED_MODE;
  } else {
    result = apartment.inits > 0 ? S_FALSE : S_OK;
    apartment.kind = coInit;
    ++apartment.inits;
  }
  call.Result("result", result);
  return result;
}

void WINAPI CoUninitialize() {
  Call call("CoUninitialize", {});
  winsim::ThreadApartment& apartment =
      winsim::ApartmentOf(ComDesktop::Get(), winsim::CurrentThreadId());
  // One too many is no error on Windows either; the accounting shows it as negative.
  --apartment.inits;
  call.Result("remaining", apartment.inits);
}

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                                LPVOID* object) {
  Call call("CoCreateInstance", {{"context", context}, {"outer", outer != nullptr}});
  if (!object) return E_POINTER;
  *object = nullptr;
  if (const winsim::FailureRule* rule = call.Fail()) {
    return static_cast<HRESULT>(rule->result.value_or(E_FAIL));
  }
  ComDesktop& com = ComDesktop::Get();
  HRESULT result = S_OK;
  if (winsim::ApartmentOf(com, winsim::CurrentThreadId()).inits <= 0) {
    result = CO_E_NOTINITIALIZED;
  } else if (clsid != CLSID_CUIAutomation || (context & CLSCTX_INPROC_SERVER) == 0) {
    result = REGDB_E_CLASSNOTREG;
  } else if (outer != nullptr) {
    result = static_cast<HRESULT>(0x80040110);  // CLASS_E_NOAGGREGATION
  } else if (riid != IID_IUIAutomation) {
    result = E_NOINTERFACE;
  } else {
    *object = winsim::NewAutomation();
  }
  call.Result("result", result);
  return result;
}

BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT length) {
  Call call("SysAllocStringLen",
            {{"text", text ? std::u16string(text, length) : std::u16string()}, {"length", length}});
  if (call.Fail()) return nullptr;
  return winsim::AllocBstr(ComDesktop::Get(), text, length);
}

void WINAPI SysFreeString(BSTR text) {
  Call call("SysFreeString", {{"null", text == nullptr}});
  if (!text) return;
  ComDesktop& com = ComDesktop::Get();
  auto found = com.bstrs.find(text);
  if (found == com.bstrs.end()) {
    ++com.badFrees;
    call.Result("bad", true);
    return;
  }
  com.bstrs.erase(found);
  std::free(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

UINT WINAPI SysStringLen(BSTR text) {
  Call call("SysStringLen", {});
  if (!text) return 0;
  uint32_t bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<char*>(text) - sizeof(uint32_t), sizeof bytes);
  return bytes / sizeof(OLECHAR);
}

void WINAPI VariantInit(VARIANT* value) {
  Call call("VariantInit", {});
  std::memset(value, 0, sizeof *value);
  value->vt = VT_EMPTY;
  ComDesktop::Get().variants.insert(value);
}

HRESULT WINAPI VariantClear(VARIANT* value) {
  Call call("VariantClear", {{"vt", value->vt}});
  ComDesktop& com = ComDesktop::Get();
  if (value->vt == VT_BSTR && value->bstrVal) {
    auto found = com.bstrs.find(value->bstrVal);
    if (found == com.bstrs.end()) {
      ++com.badFrees;
    } else {
      com.bstrs.erase(found);
      std::free(reinterpret_cast<char*>(value->bstrVal) - sizeof(uint32_t));
    }
  }
  value->vt = VT_EMPTY;
  com.variants.erase(value);
  return S_OK;
}
