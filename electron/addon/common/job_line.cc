#include "common/job_line.h"

Napi::Value QueueJobInLine(Napi::Env env, PromiseJob* job) {
  return JobLine::Get().Queue(env, job);
}

JobLine& JobLine::Get() {
  // Each module is its own library with its own copy of this line.
  static JobLine line;
  return line;
}

Napi::Value JobLine::Queue(Napi::Env env, PromiseJob* job) {
  if (env.IsExceptionPending()) {  // the deferred could not be made
    delete job;
    return Napi::Value();
  }
  Napi::Promise promise = job->Promise();
  napi_threadsafe_function start = nullptr;
  const napi_status made = napi_create_threadsafe_function(
      env, nullptr, nullptr, Napi::String::New(env, "generic"), 0, 1, job, Forget, this,
      StartOnJsThread, &start);
  if (made != napi_ok) {
    Napi::Error::New(env).ThrowAsJavaScriptException();
    delete job;
    return Napi::Value();
  }
  bool runNow = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (busy_) {
      waiting_.push_back({job, start});
    } else {
      busy_ = true;
      runNow = true;
    }
  }
  if (!runNow) return promise;
  napi_release_threadsafe_function(start, napi_tsfn_release);
  job->line_ = this;
  job->Queue();
  if (env.IsExceptionPending()) {
    // Never queued, so it never runs and must not hold up the calls after it.
    delete job;
    Finished();
    return Napi::Value();
  }
  return promise;
}

void JobLine::Finished() {
  // The lock is held while the next job is called, so that the environment of that job
  // cannot free its threadsafe function in between (see Forget).
  std::lock_guard<std::mutex> lock(mutex_);
  while (!waiting_.empty()) {
    const Waiting next = waiting_.front();
    waiting_.pop_front();
    const napi_status called = napi_call_threadsafe_function(next.start, next.job, napi_tsfn_nonblocking);
    napi_release_threadsafe_function(next.start, napi_tsfn_release);
    if (called == napi_ok) return;
    // The job's environment is shutting down and its call is gone with it: on to the
    // next one.
  }
  busy_ = false;
}

void JobLine::Forget(napi_env, void* data, void* hint) {
  // The threadsafe function is about to be freed, either after its call or because its
  // environment is torn down with the job still waiting; in the latter case the job
  // leaves the line (and is lost with its environment).
  auto* line = static_cast<JobLine*>(hint);
  std::lock_guard<std::mutex> lock(line->mutex_);
  for (auto it = line->waiting_.begin(); it != line->waiting_.end(); ++it) {
    if (it->job == data) {
      line->waiting_.erase(it);
      break;
    }
  }
}

void JobLine::StartOnJsThread(napi_env env, napi_value, void* context, void* data) {
  auto* line = static_cast<JobLine*>(context);
  auto* job = static_cast<PromiseJob*>(data);
  if (env == nullptr) {  // the environment is being torn down: the job cannot start
    line->Finished();
    return;
  }
  line->Start(Napi::Env(env), job);
}

void JobLine::Start(Napi::Env env, PromiseJob* job) {
  Napi::HandleScope scope(env);
  job->line_ = this;
  job->Queue();
  if (env.IsExceptionPending()) {
    // The caller already holds the Promise: it learns of the failure as its rejection.
    Napi::Error error = env.GetAndClearPendingException();
    job->deferred_.Reject(error.Value());
    delete job;
    Finished();
  }
}
