#include "common/job_line.h"

#include <algorithm>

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
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (busy_) {
      // Made under the lock, so that the running job cannot finish in between and
      // leave this one waiting with nobody to start it.
      auto* waiting = new Waiting{job};
      const napi_status made = napi_create_threadsafe_function(
          env, nullptr, nullptr, Napi::String::New(env, "generic"), 0, 1, waiting, Finalize,
          this, StartOnJsThread, &waiting->start);
      if (made != napi_ok) {
        lock.unlock();
        delete waiting;
        delete job;
        Napi::Error::New(env).ThrowAsJavaScriptException();
        return Napi::Value();
      }
      waiting_.push_back(waiting);
      return promise;
    }
    busy_ = true;
  }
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
  // cannot finalize its threadsafe function in between (see Finalize).
  std::lock_guard<std::mutex> lock(mutex_);
  while (!waiting_.empty()) {
    Waiting* next = waiting_.front();
    waiting_.pop_front();
    const napi_status called =
        napi_call_threadsafe_function(next->start, next->job, napi_tsfn_nonblocking);
    next->called = called == napi_ok;
    napi_release_threadsafe_function(next->start, napi_tsfn_release);
    if (next->called) return;
    // The job's environment is shutting down: its start is gone with it (Finalize frees
    // the job), and the line moves on to the next one.
  }
  busy_ = false;
}

void JobLine::Finalize(napi_env, void* data, void* hint) {
  // The threadsafe function is freed: after it started its job, or because the job's
  // environment is torn down. In the latter case the job leaves the line unrun and is
  // freed here, while its environment still exists.
  auto* line = static_cast<JobLine*>(hint);
  auto* waiting = static_cast<Waiting*>(data);
  {
    std::lock_guard<std::mutex> lock(line->mutex_);
    auto it = std::find(line->waiting_.begin(), line->waiting_.end(), waiting);
    if (it != line->waiting_.end()) line->waiting_.erase(it);
  }
  if (!waiting->called) delete waiting->job;
  delete waiting;
}

void JobLine::StartOnJsThread(napi_env env, napi_value, void* context, void* data) {
  auto* line = static_cast<JobLine*>(context);
  auto* job = static_cast<PromiseJob*>(data);
  if (env == nullptr) {
    // The environment is torn down before the job could start: it never runs.
    delete job;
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
