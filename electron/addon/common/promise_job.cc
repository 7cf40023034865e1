#include "common/promise_job.h"

Napi::Value QueueJob(Napi::Env env, PromiseJob* job) {
  if (env.IsExceptionPending()) {
    delete job;
    return Napi::Value();
  }
  Napi::Promise promise = job->Promise();
  job->Queue();
  if (env.IsExceptionPending()) {
    delete job;
    return Napi::Value();
  }
  return promise;
}
