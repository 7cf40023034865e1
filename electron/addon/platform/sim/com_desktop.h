// The COM bookkeeping of the simulated desktop (com.cc, uia_client.cc, messages.cc,
// control_uia.cc): apartments per thread, live strings, variants, local memory and COM
// objects, and system message texts. The tree that the automation objects show is
// uia_tree.h's. Guarded by the desktop lock like the rest of the desktop.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/sim/desktop.h"

namespace winsim {

struct ThreadApartment {
  DWORD kind = 0;       // COINIT_APARTMENTTHREADED or COINIT_MULTITHREADED
  int64_t inits = 0;    // successful CoInitializeEx calls not undone
  int64_t preset = 0;   // of those, the ones the scene made before the modules ran
};

class WINSIM_EXPORT ComDesktop {
 public:
  static ComDesktop& Get();
  void Reset();


  int64_t epoch = 0;  // objects and allocations of an earlier scene are not accounted

  DWORD sceneApartment = 0;  // applied to a thread's first COM call; 0: none
  bool sceneApartmentSet = false;
  std::map<DWORD, ThreadApartment> apartments;

  std::map<uint32_t, std::u16string> messages;  // system message texts by id

  std::map<const void*, UINT> bstrs;  // live strings and their lengths
  std::set<const VARIANT*> variants;  // initialized and not cleared
  std::map<const void*, size_t> localMemory;
  int64_t badFrees = 0;       // strings or local memory freed twice or never allocated
  int64_t liveObjects = 0;    // COM objects with references
  int64_t lateReleases = 0;   // last references released after the apartment was left

};

// The thread's apartment (after the scene's preset has been applied to it).
ThreadApartment& ApartmentOf(ComDesktop& com, DWORD thread);
// Allocation primitives shared by the simulated functions, without logging.
BSTR AllocBstr(ComDesktop& com, const char16_t* text, UINT length);
bool IsLiveBstr(ComDesktop& com, BSTR text);
void* AllocLocal(ComDesktop& com, size_t bytes);
// The automation object that CoCreateInstance hands out (uia_client.cc), with one reference.
IUIAutomation* NewAutomation();

}  // namespace winsim
