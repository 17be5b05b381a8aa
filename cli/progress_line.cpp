/*
 * Draws a progress line over itself as records are visited. Until Start creates the throttle, or
 * when the line is disabled, updates do nothing. An update that reaches the next percent goes to
 * DrawIfDue, where Due sets the following threshold and lets the clock decide whether to draw.
 * Clear wipes what was drawn, as measured by drawnLength_.
 */
#include "cli/progress_line.h"

#include <algorithm>

#include "cli/code_page.h"

namespace cli {

namespace {

// The first visited count that makes `percent` whole percent of `total`.
int64_t FirstCountOfPercent(int percent, int64_t total) {
  // Record counts fit in 32 bits in a dBASE header, so this cannot overflow.
  return (static_cast<int64_t>(percent) * total + 99) / 100;
}

}  // namespace

int WholePercent(int64_t visited, int64_t total) {
  if (total <= 0) return 100;
  const int64_t clamped = std::clamp<int64_t>(visited, 0, total);
  return static_cast<int>(clamped * 100 / total);
}

ProgressThrottle::ProgressThrottle(int64_t total, ProgressClock::time_point start, ProgressClock::duration interval)
    : total_(total), interval_(interval), lastDrawn_(start) {
  nextPercentAt_ = FirstCountOfPercent(1, total_);
}

std::optional<int> ProgressThrottle::Due(int64_t visited, ProgressClock::time_point now) {
  const int percent = WholePercent(visited, total_);
  // Moved on even when the draw is then refused as too soon, so the clock is not read again before
  // the next percent: at 425 of 1000 the percent is 42 and the next count 430. At 100 percent it
  // becomes total_ + 1, beyond the last record.
  nextPercentAt_ = percent >= 100 ? total_ + 1 : FirstCountOfPercent(percent + 1, total_);
  if (now - lastDrawn_ < interval_) return std::nullopt;
  lastDrawn_ = now;
  return percent;
}

ProgressLine::ProgressLine(std::ostream& out, std::string label, bool enabled,
                           std::function<ProgressClock::time_point()> clock)
    : out_(out), label_(std::move(label)), enabled_(enabled), clock_(std::move(clock)) {
  if (enabled_) createdAt_ = clock_();
}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Start(int64_t total) {
  total_ = total;
  if (!enabled_) return;
  throttle_.emplace(total, createdAt_, kInterval);
}

void ProgressLine::DrawIfDue(int64_t visited) {
  const std::optional<int> percent = throttle_->Due(visited, clock_());
  if (!percent) return;
  const std::string text = label_ + " : " + std::to_string(*percent) + " % (" + std::to_string(visited) + "/" +
                           std::to_string(total_) + ")";
  const size_t length = DisplayLength(text);
  // A shorter text leaves the tail of the longer one: blank it out.
  out_ << '\r' << text << std::string(drawnLength_ > length ? drawnLength_ - length : 0, ' ') << std::flush;
  // Kept at the longest text since the last wipe, so that Clear blanks every column used.
  drawnLength_ = std::max(drawnLength_, length);
}

void ProgressLine::Clear() {
  if (drawnLength_ == 0) return;
  out_ << '\r' << std::string(drawnLength_, ' ') << '\r' << std::flush;
  drawnLength_ = 0;
}

}  // namespace cli
