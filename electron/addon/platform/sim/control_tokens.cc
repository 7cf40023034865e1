#include "platform/sim/control_tokens.h"

#include "platform/sim/control.h"

namespace winsim::control {

namespace {

void ReadToken(const Napi::Object& o, Process& process) {
  process.integrity = static_cast<DWORD>(Int(o, "integrity", kMediumIntegrity));
  Napi::Value denied = o.Get("tokenDenied");
  if (denied.IsBoolean()) process.tokenDenied = denied.As<Napi::Boolean>().Value();
  process.tokenQueryError = static_cast<DWORD>(Int(o, "tokenQueryError", 0));
}

}  // namespace

void ReadTokenScene(const Napi::Object& scene, Desktop& desktop) {
  ForEach(scene, "processes", [&](Napi::Object p) {
    if (Process* process = desktop.FindProcess(static_cast<DWORD>(Int(p, "id", 0)))) {
      ReadToken(p, *process);
    }
  });
  Napi::Value velmora = scene.Get("velmora");
  if (velmora.IsObject()) ReadToken(velmora.As<Napi::Object>(), desktop.currentProcess);
}

void AddTokenAccounting(Napi::Object& out, Desktop& desktop) {
  out.Set("openTokens", Napi::Number::New(out.Env(), desktop.openTokens.size()));
}

}  // namespace winsim::control
