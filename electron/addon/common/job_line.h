// One module's jobs, one at a time: two calls that overlap must not mix their input on
// the desktop's single input stream, nor their changes to desktop-wide settings. The
// line spans every JavaScript environment of the process (main thread and workers).
#pragma once

#include <napi.h>

#include <deque>
#include <mutex>

#include "common/promise_job.h"

// Like QueueJob, but the job's work starts only after the work of every job queued in
// the line before it has ended, in the order of the calls. A waiting job occupies no
// thread of the host's pool: it is handed to the pool when its turn comes.
Napi::Value QueueJobInLine(Napi::Env env, PromiseJob* job);

class JobLine {
 public:
  static JobLine& Get();  // the line of this module

  Napi::Value Queue(Napi::Env env, PromiseJob* job);
  // Called when the running job's work has ended (on its pool thread), or when a job
  // whose turn had come could not be started: the next waiting job starts.
  void Finished();

 private:
  // A job waiting for its turn. Lives until its threadsafe function is finalized, so its
  // address identifies it for as long as the line can hear of it.
  struct Waiting {
    PromiseJob* job;
    // Brings the job back to its own JavaScript thread, the only place where it can be
    // handed to the pool.
    napi_threadsafe_function start = nullptr;
    bool called = false;  // its turn came and the start was sent
  };

  static void StartOnJsThread(napi_env env, napi_value, void* context, void* data);
  static void Finalize(napi_env env, void* data, void* hint);
  void Start(Napi::Env env, PromiseJob* job);

  std::mutex mutex_;
  bool busy_ = false;
  std::deque<Waiting*> waiting_;
};
