// Compiled into the Windows build of uia-opener only, and holds no code: every COM and UI
// Automation constant that the simulated desktop declares for itself must have the value
// the system headers give it, and a VARIANT the system's layout.
#include <cstddef>

#include "platform/win32/win32_api.h"

// Compared as the type the simulated desktop declares: the headers spell some codes
// (UIA_E_TIMEOUT) as unsigned literals, others as HRESULTs.
#define WINSIM_CONSTANT(type, name, value) static_assert(static_cast<type>(name) == (value), #name);
#include "platform/sim/uia_constants.inc"
#undef WINSIM_CONSTANT

static_assert(TreeScope_Children == 2 && TreeScope_Subtree == 7, "TreeScope");
static_assert(PropertyConditionFlags_IgnoreCase == 1 && PropertyConditionFlags_MatchSubstring == 2,
              "PropertyConditionFlags");
static_assert(sizeof(VARIANT) == 24, "VARIANT");
static_assert(offsetof(VARIANT, bstrVal) == 8, "VARIANT::bstrVal");
static_assert(sizeof(BSTR) == 8 && sizeof(OLECHAR) == 2, "BSTR");
