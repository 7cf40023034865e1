// winsim.node's share of access tokens:
//
//   scene: { processes: [{ ..., integrity: 0x2000,      // the token's integrity level
//                          tokenDenied: bool,           // OpenProcessToken: access denied;
//                                                       // unset: when above velmora's level
//                          tokenQueryError: 0 }],       // GetTokenInformation fails with it
//            velmora: { integrity, tokenDenied, tokenQueryError } }   // the current process
//   accounting: { openTokens (token handles not closed) }
#pragma once

#include <napi.h>

#include "platform/sim/desktop.h"

namespace winsim::control {

void ReadTokenScene(const Napi::Object& scene, Desktop& desktop);
void AddTokenAccounting(Napi::Object& out, Desktop& desktop);

}  // namespace winsim::control
