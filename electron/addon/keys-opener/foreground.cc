#include "keys-opener/foreground.h"

namespace {

constexpr ULONGLONG kAttemptIntervalMs = 250;
constexpr DWORD kPollIntervalMs = 50;

// Owner of one AttachThreadInput(current, other, TRUE); detaches when it goes.
// Attaching to no thread (0) or to the current thread itself is not tried.
class ThreadInputAttachment {
 public:
  ThreadInputAttachment(DWORD current, DWORD other) : current_(current), other_(other) {
    if (other != 0 && other != current) attached_ = AttachThreadInput(current, other, TRUE) != FALSE;
  }
  ~ThreadInputAttachment() {
    if (attached_) AttachThreadInput(current_, other_, FALSE);
  }
  ThreadInputAttachment(const ThreadInputAttachment&) = delete;
  ThreadInputAttachment& operator=(const ThreadInputAttachment&) = delete;

  explicit operator bool() const { return attached_; }

 private:
  DWORD current_;
  DWORD other_;
  bool attached_ = false;
};

// Owner of a zeroed foreground lock timeout: the desktop-wide setting is put back to the
// value read, whenever it could be read. Not written to the user profile, so a crash
// between the two leaves the saved setting untouched.
class ZeroedForegroundLockTimeout {
 public:
  ZeroedForegroundLockTimeout() {
    read_ = SystemParametersInfoW(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &saved_, 0) != FALSE;
    if (read_) SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, SPIF_SENDCHANGE);
  }
  ~ZeroedForegroundLockTimeout() {
    // The setting travels in the pointer argument itself.
    if (read_) {
      SystemParametersInfoW(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                            reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(saved_)),
                            SPIF_SENDCHANGE);
    }
  }
  ZeroedForegroundLockTimeout(const ZeroedForegroundLockTimeout&) = delete;
  ZeroedForegroundLockTimeout& operator=(const ZeroedForegroundLockTimeout&) = delete;

 private:
  DWORD saved_ = 0;
  bool read_ = false;
};

void ActivateWindow(HWND window) {
  // Results not examined: whether it worked shows in the next foreground test.
  BringWindowToTop(window);
  SetForegroundWindow(window);
  SetActiveWindow(window);
  SetFocus(window);
}

// One attempt. A pool thread may not take the foreground by itself; sharing the input
// state of the foreground thread and of the target thread, with the lock timeout at 0,
// makes Windows treat the activation as coming from them. Released in reverse order of
// taking: the target thread, the foreground thread, the lock timeout.
void AttemptActivation(HWND window) {
  const DWORD targetThread = GetWindowThreadProcessId(window, nullptr);
  const DWORD currentThread = GetCurrentThreadId();
  const HWND foreground = GetForegroundWindow();
  const DWORD foregroundThread = foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0;

  ZeroedForegroundLockTimeout lockTimeout;
  ThreadInputAttachment toForeground(currentThread, foregroundThread);
  {
    ThreadInputAttachment toTarget(currentThread, targetThread);
    ActivateWindow(window);
  }
}

}  // namespace

bool ForegroundBelongsTo(DWORD processId) {
  const HWND foreground = GetForegroundWindow();
  if (!foreground) return false;
  DWORD foregroundProcess = 0;
  GetWindowThreadProcessId(foreground, &foregroundProcess);
  return foregroundProcess == processId;
}

bool ForceForeground(HWND window, DWORD processId) {
  const ULONGLONG deadline = GetTickCount64() + kForceForegroundLimitMs;
  ULONGLONG nextAttempt = 0;
  for (;;) {
    // Tested before the deadline, so that a change during the last pause still counts,
    // also when that pause woke a few milliseconds late.
    if (ForegroundBelongsTo(processId)) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    if (now >= nextAttempt) {
      AttemptActivation(window);
      const ULONGLONG returned = GetTickCount64();
      // An attempt into a program that stopped answering can return minutes later: by
      // then the user may be on to another patient, whatever the foreground shows.
      if (returned > deadline) return false;
      nextAttempt = returned + kAttemptIntervalMs;
    }
    Sleep(kPollIntervalMs);
  }
}
