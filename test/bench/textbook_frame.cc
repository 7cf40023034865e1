// For the frame bench only (test/bench/frame.js): the async frame as node-addon-api's own
// documentation writes it, an AsyncWorker that owns a Promise::Deferred and does nothing
// in Execute, so that what the modules' frame costs the JavaScript thread can be set
// beside it. Also the JavaScript thread's own CPU clock, which Node.js does not offer
// before version 23.
#include <napi.h>

#include <time.h>

namespace {

class TextbookJob : public Napi::AsyncWorker {
 public:
  explicit TextbookJob(Napi::Env env)
      : Napi::AsyncWorker(env), deferred_(Napi::Promise::Deferred::New(env)) {}

  Napi::Promise Promise() const { return deferred_.Promise(); }

 protected:
  void Execute() override {}
  void OnOK() override { deferred_.Resolve(Env().Undefined()); }
  void OnError(const Napi::Error& error) override { deferred_.Reject(error.Value()); }

 private:
  Napi::Promise::Deferred deferred_;
};

Napi::Value Call(const Napi::CallbackInfo& info) {
  auto* job = new TextbookJob(info.Env());
  const Napi::Promise promise = job->Promise();
  job->Queue();
  return promise;
}

// CPU time of the calling thread in nanoseconds, as a double (exact below 2^53 ns).
Napi::Value ThreadCpuNs(const Napi::CallbackInfo& info) {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return Napi::Number::New(info.Env(), static_cast<double>(now.tv_sec) * 1e9 + now.tv_nsec);
}

Napi::Object InitModule(Napi::Env env, Napi::Object exports) {
  exports.Set("call", Napi::Function::New(env, Call));
  exports.Set("threadCpuNs", Napi::Function::New(env, ThreadCpuNs));
  return exports;
}

}  // namespace

NODE_API_MODULE(textbook_frame, InitModule)
