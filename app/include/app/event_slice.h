#pragma once

#include <QElapsedTimer>
#include <cstdint>

// When a long job run inside an event handler lets the window's pending
// events run: once `period` has passed since they last ran, and whenever the
// value that the window shows of the job (the meter's percentage) changed.
// Between two such points only the job's own state moves.
class EventSlice {
 public:
  explicit EventSlice(int64_t periodNs = kDefaultPeriodNs) : periodNs_(periodNs) { timer_.start(); }

  // 10 ms: well inside what a user reads as an immediate answer, and rare
  // enough that the events cost little beside the job.
  static constexpr int64_t kDefaultPeriodNs = 10'000'000;

  // Whether events are due now, `shown` being what the window shows; when
  // they are, the period starts again.
  bool Due(int shown) {
    // The clock is read once every kClockStride calls: a call costs a few
    // nanoseconds, a clock read tens of them.
    if (shown == shown_ && (++calls_ % kClockStride != 0 || timer_.nsecsElapsed() < periodNs_)) return false;
    shown_ = shown;
    timer_.restart();
    return true;
  }

 private:
  static constexpr uint32_t kClockStride = 64;
  int64_t periodNs_;
  uint32_t calls_ = 0;
  int shown_ = -1;
  QElapsedTimer timer_;
};
