#include "common/promise_job.h"

#include "common/job_line.h"

void PromiseJob::OnExecute(Napi::Env env) {
  Napi::AsyncWorker::OnExecute(env);
  if (line_ != nullptr) line_->Finished();
}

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
