#include "common/promise_job.h"

#include <utility>

PromiseJob::PromiseJob(Napi::Env env) : Napi::AsyncWorker(env) {
  if (napi_create_promise(env, &deferred_, &promise_) != napi_ok) {
    deferred_ = nullptr;
    promise_ = nullptr;
  }
}

napi_status PromiseJob::StartWork() { return napi_queue_async_work(Env(), *this); }

void PromiseJob::OnExecute(Napi::Env env) {
  if (workBegins_) workBegins_();
  Napi::AsyncWorker::OnExecute(env);
  if (workEnded_) workEnded_();
}

void PromiseJob::Resolve(napi_value value) {
  napi_deferred deferred = std::exchange(deferred_, nullptr);
  if (deferred == nullptr || value == nullptr) return;
  napi_resolve_deferred(Env(), deferred, value);
}

void PromiseJob::Reject(const std::string& message) {
  napi_deferred deferred = std::exchange(deferred_, nullptr);
  if (deferred == nullptr) return;
  napi_env env = Env();
  napi_value text = nullptr;
  napi_value error = nullptr;
  if (napi_create_string_utf8(env, message.data(), message.size(), &text) != napi_ok) return;
  if (napi_create_error(env, nullptr, text, &error) != napi_ok) return;
  napi_reject_deferred(env, deferred, error);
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

Napi::Value QueueJob(Napi::Env env, PromiseJob* job) {
  napi_value promise = job->Promise();
  if (promise == nullptr) {
    delete job;
    return Napi::Value();
  }
  if (job->StartWork() != napi_ok) {
    job->Reject(LastNodeApiError(env));
    delete job;
  }
  return Napi::Value(env, promise);
}
