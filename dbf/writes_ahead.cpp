/*
 * Limits how many writes a thread has outstanding by timing the oldest: each successful wait sets
 * anew the number that may stay queued.
 */
#include "dbf/writes_ahead.h"

#include <algorithm>

#include "dbf/file.h"

namespace dbf {

size_t WritesAhead(size_t ahead, double seconds) {
  // One more at a time: a burst that the device lets through at the start
  // does not put many on their way before it shows its pace.
  const size_t most = std::min(ahead + 1, kMostWritesAhead);
  if (seconds <= 0) return most;
  const double writes = static_cast<double>(ahead) * kWritesAheadSeconds / seconds;
  // Keeping 2 with the oldest taking 0.2 s gives 2 * 0.25 / 0.2 = 2.5, so 2. Comparing before the
  // cast keeps a huge quotient from overflowing size_t.
  if (writes >= static_cast<double>(most)) return most;
  return writes < 1 ? 1 : static_cast<size_t>(writes);
}

Result<int64_t> WritesOnTheirWay::Handed(int64_t at, int64_t count) {
  writes_.push_back({at, count, std::chrono::steady_clock::now()});
  return WaitUntilAtMost(ahead_);
}

Result<int64_t> WritesOnTheirWay::AllReached() {
  static constexpr size_t kNone = 0;
  return WaitUntilAtMost(kNone);
}

// `most` is a reference because Handed passes ahead_, which WaitForOldest changes between turns; a
// copy would hold the loop to the old limit.
Result<int64_t> WritesOnTheirWay::WaitUntilAtMost(const size_t& most) {
  int64_t reached = 0;
  while (writes_.size() > most) {
    auto oldest = WaitForOldest();
    if (!oldest) return oldest;
    reached += *oldest;
  }
  return reached;
}

Result<int64_t> WritesOnTheirWay::WaitForOldest() {
  const Write oldest = writes_.front();
  // Removed before the wait, so a write that fails is not waited for again.
  writes_.pop_front();
  const uint64_t from = headerLength_ + static_cast<uint64_t>(oldest.at) * recordLength_;
  if (auto there = file_.WaitWrittenBack(from, from + static_cast<uint64_t>(oldest.count) * recordLength_); !there) {
    failedAt_ = oldest.at;
    return std::unexpected(there.error());
  }
  ahead_ = WritesAhead(ahead_, std::chrono::duration<double>(std::chrono::steady_clock::now() - oldest.handed).count());
  return oldest.count;
}

}  // namespace dbf
