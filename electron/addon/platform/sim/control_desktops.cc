#include "platform/sim/control_desktops.h"

#include "platform/sim/control.h"

namespace winsim::control {

namespace {

// The secure desktop is closed to user programs; any other may be opened.
bool OpenableByDefault(const std::u16string& name) {
  std::u16string lower = name;
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return lower != u"winlogon";
}

// The input desktop an object names, or the one it was.
void ReadInputDesktop(const Napi::Object& o, Desktop& desktop) {
  if (o.Get("name").IsString()) desktop.inputDesktop = Text(o.Get("name"));
  desktop.inputDesktopCanOpen = Flag(o, "canOpen", OpenableByDefault(desktop.inputDesktop));
}

}  // namespace

void ReadDesktopScene(const Napi::Object& scene, Desktop& desktop) {
  Napi::Value input = scene.Get("inputDesktop");
  if (input.IsObject()) ReadInputDesktop(input.As<Napi::Object>(), desktop);
  if (scene.Get("threadDesktop").IsString()) desktop.threadDesktop = Text(scene.Get("threadDesktop"));
}

void AddDesktopAccounting(Napi::Object& out, Desktop& desktop) {
  out.Set("openDesktops", Napi::Number::New(out.Env(), desktop.openDesktops.size()));
}

Action DesktopAction(const std::string& kind, const Napi::Object& event) {
  if (kind == "switchDesktop") {
    const std::u16string name = Text(event.Get("name"));
    const bool canOpen = Flag(event, "canOpen", OpenableByDefault(name));
    return [name, canOpen](Desktop& d) {
      d.inputDesktop = name;
      d.inputDesktopCanOpen = canOpen;
    };
  }
  return nullptr;
}

}  // namespace winsim::control
