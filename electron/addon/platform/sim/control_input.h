// winsim.node's share of the foreground, thread input, key state and synthesized input:
//
//   scene: { foreground: windowId, foregroundLockTimeout: 200000, keysDown: [0xA1, ...],
//            cursor: { x, y }, inputRealDelayMs: 0,
//            windows: [{ ..., foregroundGrantedAfter: n | foregroundNever: true }] }
//   accounting: { threadAttachments, lockTimeoutNotRestored }
//   events: { do: 'setForeground', window: id (0: none) },
//           { do: 'keyDown' | 'keyUp', key: code }
#pragma once

#include <napi.h>

#include <string>

#include "platform/sim/desktop.h"

namespace winsim::control {

void ReadInputScene(const Napi::Object& scene, Desktop& desktop);
void AddInputAccounting(Napi::Object& out, Desktop& desktop);
Action InputAction(const std::string& kind, const Napi::Object& event);

}  // namespace winsim::control
