#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "dbf/error.h"

namespace dbf {

class File;

// A rewrite's thread keeps no more of its writes on their way to the device
// than reach it in this time: what a stop waits for once the reads are no
// longer taken.
inline constexpr double kWritesAheadSeconds = 0.25;
// Nor more than this many: a block's worth of its reads.
inline constexpr size_t kMostWritesAhead = 4;

// How many writes one thread may keep on their way to the device, when it
// kept `ahead` and the oldest of them took `seconds` from its hand-over to
// the device: as many as would take kWritesAheadSeconds at that pace, at
// least one, one more than `ahead` at most, and never more than
// kMostWritesAhead. A fast device then has several writes to take at once;
// a slow one (a network share, a USB key) keeps one a thread, so that a
// stop is not kept waiting for seconds of writes.
size_t WritesAhead(size_t ahead, double seconds);

// One thread's writes on their way to the device in a rewrite, oldest
// first, as many as WritesAhead lets it keep; records count as reached once
// the system says their write is on the device.
class WritesOnTheirWay {
 public:
  // Records of `recordLength` bytes from `headerLength` on.
  WritesOnTheirWay(File& file, uint64_t headerLength, uint64_t recordLength)
      : file_(file), headerLength_(headerLength), recordLength_(recordLength) {}

  // The records [at, at + count) were handed to the file: waits for the
  // oldest writes while more are on their way than the device's pace lets
  // the thread keep. How many records reached the device meanwhile.
  Result<int64_t> Handed(int64_t at, int64_t count);
  // Waits for every write still on its way: how many records they hold.
  Result<int64_t> AllReached();
  // After a failure: the first record of the write that did not reach the
  // device.
  int64_t FailedAt() const { return failedAt_; }

 private:
  struct Write {
    int64_t at = 0, count = 0;
    std::chrono::steady_clock::time_point handed;
  };
  // Waits for the oldest writes until `most` at most are on their way (read
  // again after each wait, which may change ahead_): how many records
  // reached the device.
  Result<int64_t> WaitUntilAtMost(const size_t& most);
  Result<int64_t> WaitForOldest();

  File& file_;
  const uint64_t headerLength_, recordLength_;
  std::deque<Write> writes_;
  size_t ahead_ = 1;
  int64_t failedAt_ = 0;
};

}  // namespace dbf
