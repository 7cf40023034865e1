// winsim.node's share of desktops:
//
//   scene: { inputDesktop: { name: 'Default', canOpen },   // canOpen: unset, every desktop
//                                                           // but "Winlogon" may be opened
//            threadDesktop: 'Default' }                     // every simulated thread's
//   accounting: { openDesktops (handles from OpenInputDesktop not closed) }
//   events: { do: 'switchDesktop', name, canOpen }   // the session is locked or unlocked,
//                                                    // a security prompt shows or goes
#pragma once

#include <napi.h>

#include <string>

#include "platform/sim/desktop.h"

namespace winsim::control {

void ReadDesktopScene(const Napi::Object& scene, Desktop& desktop);
void AddDesktopAccounting(Napi::Object& out, Desktop& desktop);
Action DesktopAction(const std::string& kind, const Napi::Object& event);

}  // namespace winsim::control
