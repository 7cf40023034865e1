#include "common/promise_job.h"

#include <utility>

namespace {

// What the frame keeps per environment, as the module's instance data.
struct FrameData {
  napi_ref promiseConstructor = nullptr;
};

void DeleteFrameData(napi_env env, void* data, void*) {
  auto* frame = static_cast<FrameData*>(data);
  napi_delete_reference(env, frame->promiseConstructor);
  delete frame;
}

// The environment's own Promise constructor. global.Promise may hold a Promise library
// or a subclass; what the modules return must not depend on it. A native promise's
// prototype names the constructor; it is read once per environment, from a promise
// resolved at once so that Node-API frees its deferred right away (only a teardown that
// comes between the two calls keeps that one deferred).
napi_value IntrinsicPromise(napi_env env) {
  void* data = nullptr;
  napi_value constructor = nullptr;
  if (napi_get_instance_data(env, &data) != napi_ok) return nullptr;
  if (data != nullptr) {
    auto* frame = static_cast<FrameData*>(data);
    if (napi_get_reference_value(env, frame->promiseConstructor, &constructor) != napi_ok) {
      return nullptr;
    }
    return constructor;
  }
  napi_value undefined = nullptr;
  napi_deferred deferred = nullptr;
  napi_value promise = nullptr;
  if (napi_get_undefined(env, &undefined) != napi_ok) return nullptr;
  if (napi_create_promise(env, &deferred, &promise) != napi_ok) return nullptr;
  if (napi_resolve_deferred(env, deferred, undefined) != napi_ok) return nullptr;
  // The constructor is taken only when its own prototype is that of the native promise
  // (a property that cannot be changed), so a reassigned "constructor" is not used.
  napi_value prototype = nullptr;
  napi_value ownPrototype = nullptr;
  napi_valuetype type = napi_undefined;
  bool same = false;
  if (napi_get_prototype(env, promise, &prototype) != napi_ok ||
      napi_get_named_property(env, prototype, "constructor", &constructor) != napi_ok ||
      napi_typeof(env, constructor, &type) != napi_ok || type != napi_function ||
      napi_get_named_property(env, constructor, "prototype", &ownPrototype) != napi_ok ||
      napi_strict_equals(env, prototype, ownPrototype, &same) != napi_ok || !same) {
    return nullptr;
  }
  auto* frame = new FrameData;
  if (napi_create_reference(env, constructor, 1, &frame->promiseConstructor) != napi_ok) {
    delete frame;
    return constructor;
  }
  if (napi_set_instance_data(env, frame, DeleteFrameData, nullptr) != napi_ok) {
    DeleteFrameData(env, frame, nullptr);
  }
  return constructor;
}

}  // namespace

PromiseJob::PromiseJob(Napi::Env env) : Napi::AsyncWorker(env) {
  napi_value constructor = IntrinsicPromise(env);
  napi_value executor = nullptr;
  napi_value promise = nullptr;
  if (constructor != nullptr &&
      napi_create_function(env, nullptr, 0, CaptureSettlers, this, &executor) == napi_ok &&
      napi_new_instance(env, constructor, 1, &executor, &promise) == napi_ok &&
      resolve_ != nullptr && reject_ != nullptr) {
    promise_ = promise;
  } else {
    ReleaseSettlers();
  }
}

PromiseJob::~PromiseJob() { ReleaseSettlers(); }

napi_value PromiseJob::CaptureSettlers(napi_env env, napi_callback_info info) {
  size_t count = 2;
  napi_value settlers[2] = {nullptr, nullptr};
  void* data = nullptr;
  if (napi_get_cb_info(env, info, &count, settlers, nullptr, &data) != napi_ok || count < 2) {
    return nullptr;
  }
  auto* job = static_cast<PromiseJob*>(data);
  if (napi_create_reference(env, settlers[0], 1, &job->resolve_) != napi_ok) {
    job->resolve_ = nullptr;
  }
  if (napi_create_reference(env, settlers[1], 1, &job->reject_) != napi_ok) {
    job->reject_ = nullptr;
  }
  return nullptr;
}

void PromiseJob::ReleaseSettlers() {
  napi_env env = Env();
  if (resolve_ != nullptr) napi_delete_reference(env, std::exchange(resolve_, nullptr));
  if (reject_ != nullptr) napi_delete_reference(env, std::exchange(reject_, nullptr));
}

void PromiseJob::Settle(napi_ref settler, napi_value value) {
  napi_env env = Env();
  napi_value function = nullptr;
  napi_value undefined = nullptr;
  napi_value result = nullptr;
  // A refusal of the host (the environment is being torn down) leaves the Promise
  // unsettled; either way this was the one attempt.
  if (settler != nullptr && value != nullptr &&
      napi_get_reference_value(env, settler, &function) == napi_ok && function != nullptr &&
      napi_get_undefined(env, &undefined) == napi_ok) {
    napi_call_function(env, undefined, function, 1, &value, &result);
  }
  ReleaseSettlers();
}

napi_status PromiseJob::StartWork() { return napi_queue_async_work(Env(), *this); }

void PromiseJob::OnExecute(Napi::Env env) {
  if (workBegins_) workBegins_();
  Napi::AsyncWorker::OnExecute(env);
  if (workEnded_) workEnded_();
}

void PromiseJob::Resolve(napi_value value) { Settle(resolve_, value); }

void PromiseJob::Reject(const std::string& message) {
  if (reject_ == nullptr) return;
  napi_env env = Env();
  napi_value text = nullptr;
  napi_value error = nullptr;
  if (napi_create_string_utf8(env, message.data(), message.size(), &text) != napi_ok ||
      napi_create_error(env, nullptr, text, &error) != napi_ok) {
    error = nullptr;
  }
  Settle(reject_, error);
}

void PromiseJob::OnWorkComplete(Napi::Env env, napi_status status) {
  if (status != napi_cancelled) {
    napi_handle_scope scope = nullptr;
    if (napi_open_handle_scope(env, &scope) == napi_ok) {
      if (failure_.empty()) {
        OnOK();
      } else {
        Reject(failure_);
      }
      napi_close_handle_scope(env, scope);
    }
  }
  Destroy();
}

std::string LastNodeApiError(napi_env env) {
  const napi_extended_error_info* info = nullptr;
  if (napi_get_last_error_info(env, &info) != napi_ok || info->error_message == nullptr) {
    return std::string();
  }
  return info->error_message;
}

Napi::Value NoPromise(Napi::Env env, PromiseJob* job) {
  delete job;
  // Without an exception the caller would get undefined, which await takes for success.
  // What is pending already (a getter of the options threw) is what the caller gets.
  bool pending = true;
  if (napi_is_exception_pending(env, &pending) == napi_ok && !pending) {
    napi_throw_error(env, nullptr, "Error in native callback");
  }
  return Napi::Value();
}

Napi::Value QueueJob(Napi::Env env, PromiseJob* job) {
  napi_value promise = job->Promise();
  if (promise == nullptr) return NoPromise(env, job);
  if (job->StartWork() != napi_ok) {
    job->Reject(LastNodeApiError(env));
    delete job;
  }
  return Napi::Value(env, promise);
}
