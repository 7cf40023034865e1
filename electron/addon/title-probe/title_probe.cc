// title-probe: getOpenedWindowTitle() resolves with the title of the Medistar window that
// shows a patient, or with null.
#include <napi.h>

#include <memory>
#include <string>

#include "frame/promise_job.h"
#include "title-probe/patient_title.h"

namespace {

class TitleProbeJob : public PromiseJob {
 public:
  explicit TitleProbeJob(Napi::Env env) : PromiseJob(env) {}

 protected:
  void Execute() override { titleUtf8_ = ReadPatientWindowTitle(); }

  napi_value Result() override {
    Napi::Env env = Env();
    if (titleUtf8_.empty()) return env.Null();
    return Napi::String::New(env, titleUtf8_.data(), titleUtf8_.size());
  }

 private:
  std::string titleUtf8_;  // "" stands for no patient window
};

// Takes no arguments and ignores any that are passed.
Napi::Value GetOpenedWindowTitle(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  return QueueJob(env, std::make_unique<TitleProbeJob>(env));
}

Napi::Object InitModule(Napi::Env env, Napi::Object exports) {
  exports.Set("getOpenedWindowTitle", Napi::Function::New(env, GetOpenedWindowTitle));
  return exports;
}

}  // namespace

NODE_API_MODULE(title_probe, InitModule)
