#include "common/job_line.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>

#include "platform/windows_api.h"

namespace {

// The margin beyond a job's longest regular time after which its program counts as hung,
// and beyond the longest regular time of a call after which it is stale.
constexpr uint64_t kHangMarginMs = 60000;

// Node-API refuses every call that could run JavaScript once an environment is being
// torn down; comparing two values is such a call and has no other effect.
bool CanRunJavaScript(napi_env env) {
  napi_value undefined = nullptr;
  bool same = false;
  return napi_get_undefined(env, &undefined) == napi_ok &&
         napi_strict_equals(env, undefined, undefined, &same) == napi_ok;
}

class JobLine {
 public:
  static JobLine& Get() {
    // Each module is its own library with its own copy of this line.
    static JobLine line;
    return line;
  }

  Napi::Value Queue(Napi::Env env, PromiseJob* job, uint64_t longestRegularMs,
                    const char* stuckMessage);

 private:
  // A job waiting for its turn. Lives until its threadsafe function is finalized, so its
  // address identifies it for as long as the line can hear of it.
  struct Waiting {
    PromiseJob* job;
    uint64_t longestRegularMs;
    // Brings the job back to its own JavaScript thread, the only place where it can be
    // handed to the pool.
    napi_threadsafe_function start = nullptr;
    bool called = false;  // its turn came and the start was sent
  };

  // Lets the line hear when the job's work begins and ends.
  void Follow(PromiseJob* job, uint64_t longestRegularMs);
  // Called when the running job's work has ended (on its pool thread), or when a job
  // whose turn had come could not be started: the next waiting job starts.
  void Finished();
  bool RunningJobHangs();  // with the lock held

  static void StartOnJsThread(napi_env env, napi_value, void* context, void* data);
  static void Finalize(napi_env env, void* data, void* hint);

  std::mutex mutex_;
  bool busy_ = false;
  // The longest regular time of the job that holds the line (running or about to).
  uint64_t holderLongestMs_ = 0;
  // The running job's work: whether it has begun, when, and its longest regular time.
  bool atWork_ = false;
  uint64_t atWorkSince_ = 0;
  uint64_t atWorkLongestMs_ = 0;
  std::deque<Waiting*> waiting_;
};

Napi::Value JobLine::Queue(Napi::Env env, PromiseJob* job, uint64_t longestRegularMs,
                           const char* stuckMessage) {
  napi_value promise = job->Promise();
  if (promise == nullptr) return NoPromise(env, job);  // the job never runs
  Follow(job, longestRegularMs);
  const uint64_t calledAt = GetTickCount64();
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (busy_) {
      if (RunningJobHangs()) {
        lock.unlock();
        job->Reject(stuckMessage);
        delete job;
        return Napi::Value(env, promise);
      }
      uint64_t aheadMs = holderLongestMs_;
      for (const Waiting* ahead : waiting_) aheadMs += ahead->longestRegularMs;
      job->SetDeadline(calledAt + aheadMs + longestRegularMs + kHangMarginMs);
      // Made under the lock, so that the running job cannot finish in between and
      // leave this one waiting with nobody to start it.
      auto* waiting = new Waiting{job, longestRegularMs};
      napi_value name = nullptr;
      napi_status made = napi_create_string_utf8(env, "generic", NAPI_AUTO_LENGTH, &name);
      if (made == napi_ok) {
        made = napi_create_threadsafe_function(env, nullptr, nullptr, name, 0, 1, waiting,
                                               Finalize, this, StartOnJsThread,
                                               &waiting->start);
      }
      if (made != napi_ok) {
        const std::string refusal = LastNodeApiError(env);
        lock.unlock();
        delete waiting;
        job->Reject(refusal);
        delete job;
        return Napi::Value(env, promise);
      }
      waiting_.push_back(waiting);
      return Napi::Value(env, promise);
    }
    busy_ = true;
    holderLongestMs_ = longestRegularMs;
    job->SetDeadline(calledAt + longestRegularMs + kHangMarginMs);
  }
  if (job->StartWork() != napi_ok) {
    // Never queued, so it never runs and must not hold up the calls after it.
    job->Reject(LastNodeApiError(env));
    delete job;
    Finished();
  }
  return Napi::Value(env, promise);
}

void JobLine::Follow(PromiseJob* job, uint64_t longestRegularMs) {
  job->WhenWorkBegins([this, longestRegularMs] {
    const uint64_t now = GetTickCount64();
    std::lock_guard<std::mutex> lock(mutex_);
    atWork_ = true;
    atWorkSince_ = now;
    atWorkLongestMs_ = longestRegularMs;
  });
  job->WhenWorkEnds([this] { Finished(); });
}

bool JobLine::RunningJobHangs() {
  if (!atWork_) return false;
  const uint64_t elapsed = GetTickCount64() - atWorkSince_;
  return elapsed > atWorkLongestMs_ && elapsed - atWorkLongestMs_ > kHangMarginMs;
}

void JobLine::Finished() {
  // The lock is held while the next job is called, so that the environment of that job
  // cannot finalize its threadsafe function in between (see Finalize).
  std::lock_guard<std::mutex> lock(mutex_);
  atWork_ = false;
  while (!waiting_.empty()) {
    Waiting* next = waiting_.front();
    waiting_.pop_front();
    const uint64_t nextLongestMs = next->longestRegularMs;
    const napi_status called =
        napi_call_threadsafe_function(next->start, next->job, napi_tsfn_nonblocking);
    next->called = called == napi_ok;
    napi_release_threadsafe_function(next->start, napi_tsfn_release);
    if (next->called) {
      holderLongestMs_ = nextLongestMs;
      return;
    }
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
  // A null environment: the threadsafe function is torn down with the job's environment
  // before the job could start. An environment that can no longer run JavaScript is
  // being torn down too (it still runs its loop to wait for the work of other jobs).
  // Either way the job never runs.
  if (env == nullptr || !CanRunJavaScript(env)) {
    delete job;
    line->Finished();
    return;
  }
  if (job->StartWork() != napi_ok) {
    // The caller already holds the Promise: it learns of the failure as its rejection.
    job->Reject(LastNodeApiError(env));
    delete job;
    line->Finished();
  }
}

}  // namespace

Napi::Value QueueJobInLine(Napi::Env env, PromiseJob* job, uint64_t longestRegularMs,
                           const char* stuckMessage) {
  return JobLine::Get().Queue(env, job, longestRegularMs, stuckMessage);
}
