#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

// The line on the terminal that shows how far a long table has come.
namespace cli {

using ProgressClock = std::chrono::steady_clock;

// When the line is worth drawing again: at a new whole percent, no sooner
// than `interval` after the last drawing, and never within `interval` of the
// start, so that a short table draws nothing at all.
class ProgressThrottle {
 public:
  ProgressThrottle(int64_t total, ProgressClock::time_point start, ProgressClock::duration interval);

  // The cheap test made after every record: whether `visited` has reached
  // the next whole percent.
  bool ReachedNextPercent(int64_t visited) const { return visited >= nextPercentAt_; }
  // The count of visited records at which it next holds.
  int64_t NextPercentAt() const { return nextPercentAt_; }

  // The percent to draw for `visited` at `now`, or nothing when it is too
  // soon; call it only once ReachedNextPercent holds.
  std::optional<int> Due(int64_t visited, ProgressClock::time_point now);

 private:
  int64_t total_;
  ProgressClock::duration interval_;
  ProgressClock::time_point lastDrawn_;
  int64_t nextPercentAt_ = 0;
};

// The whole percent that `visited` of `total` records makes (0 to 100); an
// empty table counts as done.
int WholePercent(int64_t visited, int64_t total);

// Draws "LABEL : 42 % (420/1000)" on `out`, each time over the previous one,
// and wipes it at the end. Time runs from the line's creation, so that the
// opening of the table counts as part of the wait. A disabled line (the
// stream is no terminal) writes nothing.
class ProgressLine {
 public:
  ProgressLine(std::ostream& out, std::string label, bool enabled,
               std::function<ProgressClock::time_point()> clock = ProgressClock::now);
  ~ProgressLine();

  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // The walk is about to visit `total` records.
  void Start(int64_t total);

  // `visited` records are done; cheap unless the line is due.
  void Update(int64_t visited) {
    if (throttle_ && throttle_->ReachedNextPercent(visited)) DrawIfDue(visited);
  }

  // The count of records at which the line may next move: its next whole
  // percent, or the walk's end when the line is not drawn.
  int64_t NextCount() const { return throttle_ ? throttle_->NextPercentAt() : total_; }

  // Wipes the line, so that what is written next starts on a clean line.
  void Clear();

  static constexpr ProgressClock::duration kInterval = std::chrono::milliseconds(100);

 private:
  void DrawIfDue(int64_t visited);

  std::ostream& out_;
  std::string label_;
  bool enabled_;
  std::function<ProgressClock::time_point()> clock_;
  ProgressClock::time_point createdAt_{};
  std::optional<ProgressThrottle> throttle_;
  int64_t total_ = 0;
  size_t drawnLength_ = 0;
};

}  // namespace cli
