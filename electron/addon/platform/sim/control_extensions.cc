// Where the parts of the simulated desktop beyond the windows plug into winsim.node.
#include "platform/sim/control.h"

namespace winsim::control {

void ReadModuleScenes(const Napi::Object& scene, Desktop& desktop) {
  (void)scene;
  (void)desktop;
}

void AddModuleAccounting(Napi::Object& out, Desktop& desktop) {
  (void)out;
  (void)desktop;
}

Action ParseModuleAction(const std::string& kind, const Napi::Object& event) {
  (void)kind;
  (void)event;
  return nullptr;
}

}  // namespace winsim::control
