// How many writes a rewrite's thread keeps on their way to the device: as
// many as reach it in a quarter of a second at the pace its oldest took,
// one more at a time, between one and a block's worth.
#include "dbf/writes_ahead.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

TEST(WritesAheadTest, AsManyAsReachTheDeviceInAQuarterSecondOneMoreAtATime) {
  struct Case {
    const char* device;
    size_t ahead;
    double seconds;  // the oldest's, from its hand-over to the device
    size_t next;
  } cases[] = {
      {"reached before any time passed", 1, 0, 2},
      {"a disk: a millisecond, one more at a time", 1, 0.001, 2},
      {"a disk, three kept", 3, 0.003, dbf::kMostWritesAhead},
      {"a disk, four kept: four milliseconds", 4, 0.004, dbf::kMostWritesAhead},
      {"a 1.5 MB/s share shared by 8 threads", 1, 1.4, 1},
      {"the same after a burst at the start", 4, 5.6, 1},
      {"a key at 30 MB/s, four kept", 4, 0.28, 3},
      {"the same key, three kept", 3, 0.21, 3},
      {"one kept, a tenth of a second", 1, 0.1, 2},
      {"just over a quarter of a second", 1, 0.26, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    EXPECT_EQ(dbf::WritesAhead(c.ahead, c.seconds), c.next);
  }
}

}  // namespace
