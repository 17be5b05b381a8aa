// How a shared pass cuts its reads into stretches: every read in exactly one
// stretch, in order, the stretches shrinking to a single read at the end so
// that no thread waits long for the last one another took.
#include "dbf/stretches.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(StretchStartsTest, EveryReadOnceInStretchesThatShrinkToOneRead) {
  struct Case {
    int64_t reads;
    unsigned threads;
  } cases[] = {{0, 8}, {1, 8}, {7, 8}, {16, 8}, {33, 2}, {1736, 8}, {3472, 8}, {3472, 2}, {100000, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.reads) + " reads, " + std::to_string(c.threads) + " threads");
    const std::vector<int64_t> starts = dbf::StretchStarts(c.reads, c.threads);
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.front(), 0);
    std::vector<int64_t> sizes;
    for (size_t s = 0; s < starts.size(); ++s)
      sizes.push_back((s + 1 < starts.size() ? starts[s + 1] : c.reads) - starts[s]);
    if (c.reads == 0) {
      EXPECT_EQ(starts.size(), 1u);
      continue;
    }
    for (size_t s = 0; s < sizes.size(); ++s) {
      EXPECT_GE(sizes[s], 1) << "stretch " << s << " is empty";
      if (s > 0) {
        EXPECT_LE(sizes[s], sizes[s - 1]) << "stretch " << s << " is longer than the one before";
      }
    }
    // The first is a share of the whole, the last a single read.
    EXPECT_LE(sizes.front(), (c.reads + 2 * c.threads - 1) / (2 * c.threads));
    EXPECT_EQ(sizes.back(), 1);
  }
}

TEST(StretchStartsTest, OneThreadTakesEverythingInOneStretch) {
  for (const int64_t reads : {int64_t{0}, int64_t{1}, int64_t{5000}})
    EXPECT_EQ(dbf::StretchStarts(reads, 1), std::vector<int64_t>{0}) << reads;
}

}  // namespace
