// For the bench only: getOpenedWindowTitleSync() makes title-probe's search with the
// same calls in the same order as its job, but on the calling thread, with no promise
// and no worker. What title-probe.node costs beyond that is the hand-over to the worker
// and back.
#include <napi.h>

#include <string>

#include "title-probe/patient_title.h"

namespace {

Napi::Value GetOpenedWindowTitleSync(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  const std::string titleUtf8 = ReadPatientWindowTitle();
  if (titleUtf8.empty()) return env.Null();
  return Napi::String::New(env, titleUtf8.data(), titleUtf8.size());
}

Napi::Object InitModule(Napi::Env env, Napi::Object exports) {
  exports.Set("getOpenedWindowTitleSync", Napi::Function::New(env, GetOpenedWindowTitleSync));
  return exports;
}

}  // namespace

NODE_API_MODULE(title_probe_sync, InitModule)
