// The display scale and the DPI awareness of each thread. Windows keeps window rectangles
// and the cursor in physical pixels; for a thread that is not DPI aware it scales the
// coordinates that the thread gives (SetCursorPos, WindowFromPoint) up by the display
// scale, and those it tells the thread (GetCursorPos) down, so such a thread that passes
// on a physical point from UI Automation lands elsewhere on a scaled display. The
// system-aware contexts count as per-monitor aware: the simulated desktop has one
// display.
#include "platform/sim/desktop.h"

using winsim::Call;

namespace {

intptr_t ContextValue(DPI_AWARENESS_CONTEXT context) { return reinterpret_cast<intptr_t>(context); }

bool Unaware(intptr_t value) { return value == -1 || value == -5; }

// Rounded to the nearest pixel, as the system's scaling does.
LONG Scaled(LONG v, int64_t numerator, int64_t denominator) {
  const int64_t scaled = static_cast<int64_t>(v) * numerator;
  const int64_t half = denominator / 2;
  return static_cast<LONG>(scaled >= 0 ? (scaled + half) / denominator
                                       : -((-scaled + half) / denominator));
}

}  // namespace

namespace winsim {

bool Desktop::ThreadIsScaled() {
  auto found = dpiAwareness.find(CurrentThreadId());
  const intptr_t context = found == dpiAwareness.end() ? -1 : found->second;
  return Unaware(context) && displayScalePercent != 100;
}

POINT Desktop::ToPhysical(POINT point) {
  if (!ThreadIsScaled()) return point;
  return POINT{Scaled(point.x, displayScalePercent, 100),
               Scaled(point.y, displayScalePercent, 100)};
}

POINT Desktop::ToLogical(POINT point) {
  if (!ThreadIsScaled()) return point;
  return POINT{Scaled(point.x, 100, displayScalePercent),
               Scaled(point.y, 100, displayScalePercent)};
}

DPI_AWARENESS_CONTEXT WINAPI SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT context) {
  const intptr_t wanted = ContextValue(context);
  Call call("SetThreadDpiAwarenessContext", {{"context", static_cast<int64_t>(wanted)}});
  if (call.Fail()) return nullptr;
  if (wanted > -1 || wanted < -5) {
    SetThreadError(ERROR_INVALID_PARAMETER);
    call.Result("old", 0);
    return nullptr;
  }
  std::map<DWORD, intptr_t>& awareness = call.desktop().dpiAwareness;
  const DWORD thread = CurrentThreadId();
  auto found = awareness.find(thread);
  const intptr_t old = found == awareness.end() ? -1 : found->second;
  awareness[thread] = wanted;
  call.Result("old", static_cast<int64_t>(old));
  return reinterpret_cast<DPI_AWARENESS_CONTEXT>(old);
}

}  // namespace winsim
