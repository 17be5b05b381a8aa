/*
 * Cuts a pass into shrinking stretches in one walk over its reads.
 */
#include "dbf/stretches.h"

#include <algorithm>

namespace dbf {

std::vector<int64_t> StretchStarts(int64_t reads, unsigned threads) {
  std::vector<int64_t> starts{0};
  if (threads <= 1) return starts;
  const int64_t parts = int64_t{2} * threads;
  for (int64_t at = 0;;) {
    // Rounded up: 10 reads for 2 threads start at 0, 3, 5, 7, 8 and 9.
    at += std::max<int64_t>(1, (reads - at + parts - 1) / parts);
    if (at >= reads) return starts;
    starts.push_back(at);
  }
}

}  // namespace dbf
