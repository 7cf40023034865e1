// Where the parts of the simulated desktop beyond the windows plug into winsim.node.
#include "platform/sim/control.h"
#include "platform/sim/control_input.h"

namespace winsim::control {

void ReadModuleScenes(const Napi::Object& scene, Desktop& desktop) {
  ReadInputScene(scene, desktop);
}

void AddModuleAccounting(Napi::Object& out, Desktop& desktop) {
  AddInputAccounting(out, desktop);
}

Action ParseModuleAction(const std::string& kind, const Napi::Object& event) {
  if (Action a = InputAction(kind, event)) return a;
  return nullptr;
}

}  // namespace winsim::control
