// The shape of every module's background job: an AsyncWorker that owns the deferred of
// the Promise handed to JavaScript, runs the module's work on a pool thread in Execute
// and settles the Promise on the JavaScript thread.
#pragma once

#include <napi.h>

class JobLine;

class PromiseJob : public Napi::AsyncWorker {
 public:
  Napi::Promise Promise() const { return deferred_.Promise(); }

 protected:
  // The base is made with the environment alone: async resource name "generic", no
  // callback, so the Promise is the only channel for the result.
  explicit PromiseJob(Napi::Env env)
      : Napi::AsyncWorker(env), deferred_(Napi::Promise::Deferred::New(env)) {}

  void OnError(const Napi::Error& error) override { deferred_.Reject(error.Value()); }

  Napi::Promise::Deferred deferred_;

 private:
  friend class JobLine;
  // Runs Execute; a job that waited in a line then lets the next job of the line start.
  void OnExecute(Napi::Env env) override;

  JobLine* line_ = nullptr;
};

// Hands a job that the caller just created with new to the host's work queue and returns
// its Promise. When a JavaScript exception is pending the job's deferred could not be
// made, so the job is deleted without running (a call that throws must not act on the
// outside program); the same happens when queueing fails. The empty value returned then
// lets the host throw the pending exception at the caller.
Napi::Value QueueJob(Napi::Env env, PromiseJob* job);
