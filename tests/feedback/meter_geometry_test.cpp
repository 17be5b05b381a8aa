/*
 * The arithmetic behind a meter's drawing is checked here on plain numbers and rectangles, with no
 * widget or image. It goes from count to percent and back, from count to bar length, and from bar
 * length to the filled and empty parts of the inner area. The text to show and the tiling of a
 * picture stand on their own. Table cases carry a name that is printed when one fails.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "feedback/meter_geometry.h"
#include "platform/rect_edges.h"

namespace {

constexpr int32_t kMaxCount = std::numeric_limits<int32_t>::max();

struct PercentCase {
  const char* name;
  int32_t completed;
  int32_t total;
  int16_t percent;
};

// 100 / 7 is 14.28 and gives 14; -1 of 7 gives -14, where rounding down would give -15. 100 *
// 21'474'837 is 2'147'483'700, just over the 32-bit maximum of 2'147'483'647, so the product needs
// a wider type. -1000 of 1 would be -100'000 percent and is held at -32768.
TEST(PercentOf, WholePercentTruncatedTowardZero) {
  const PercentCase cases[] = {
      {"one of seven", 1, 7, 14},
      {"all of it", 1000, 1000, 100},
      {"negative count keeps its sign", -3, 100, -3},
      {"negative count truncates toward zero", -1, 7, -14},
      {"fifty million of sixty million", 50'000'000, 60'000'000, 83},
      {"largest count of itself", kMaxCount, kMaxCount, 100},
      {"just past the 32-bit product's range", 21'474'837, 21'474'837, 100},
      {"beyond 16 bits held at the low end", -1000, 1, std::numeric_limits<int16_t>::min()},
      {"beyond 16 bits held at the high end", -1000, -1, std::numeric_limits<int16_t>::max()},
  };
  for (const PercentCase& c : cases) {
    EXPECT_EQ(PercentOf(c.completed, c.total), c.percent) << c.name;
  }
}

TEST(CompletedOfPercent, CountFromPercentInSixtyFourBits) {
  // 3 * 50 / 100 is 1.5, cut to 1.
  EXPECT_EQ(CompletedOfPercent(50, 3), 1);
  EXPECT_EQ(CompletedOfPercent(100, 100), 100);
  EXPECT_EQ(CompletedOfPercent(50, 60'000'000), 30'000'000);
  EXPECT_EQ(CompletedOfPercent(-5, 100), -5);
  // The exact result is about -7.0e11, far outside 32 bits, so it is held at the lowest count
  // instead of wrapping.
  EXPECT_EQ(CompletedOfPercent(std::numeric_limits<int16_t>::min(), kMaxCount), std::numeric_limits<int32_t>::min());
}

struct BarCase {
  const char* name;
  int32_t completed;
  int32_t total;
  int extent;
  int length;
};

// 117 * 30 / 100 is 35.1 and gives 35 pixels. -200 of -100 would be 234 pixels and is held at the
// extent, 117. An extent of zero or less gives 0.
TEST(BarLength, FilledPixelsHeldInsideTheBar) {
  const BarCase cases[] = {
      {"nothing done", 0, 100, 117, 0},
      {"thirty percent of the main window's bar", 30, 100, 117, 35},
      {"all done", 100, 100, 117, 117},
      {"one of seven", 1, 7, 117, 16},
      {"fifty million of sixty million", 50'000'000, 60'000'000, 117, 97},
      {"negative count draws nothing", -3, 100, 117, 0},
      {"count beyond a negative total stays inside", -200, -100, 117, 117},
      {"no room", 50, 100, 0, 0},
      {"inverted room", 50, 100, -4, 0},
  };
  for (const BarCase& c : cases) {
    EXPECT_EQ(BarLength(c.completed, c.total, c.extent), c.length) << c.name;
  }
}

struct SplitCase {
  const char* name;
  TMeterDirection direction;
  QRect filled;
  QRect empty;
};

TEST(SplitBar, FilledPartStartsWhereTheDirectionSays) {
  const QRect r = RectLTRB(2, 2, 119, 23);
  const SplitCase cases[] = {
      {"left to right", mdLeftToRight, RectLTRB(2, 2, 37, 23), RectLTRB(37, 2, 119, 23)},
      {"right to left", mdRightToLeft, RectLTRB(84, 2, 119, 23), RectLTRB(2, 2, 84, 23)},
      {"top to bottom", mdTopToBottom, RectLTRB(2, 2, 119, 8), RectLTRB(2, 8, 119, 23)},
      {"bottom to top", mdBottomToTop, RectLTRB(2, 17, 119, 23), RectLTRB(2, 2, 119, 17)},
  };
  for (const SplitCase& c : cases) {
    // Both lengths are passed and the direction picks one: 35 pixels across or 6 down. Right to
    // left starts at 119 - 35 = 84, bottom to top at 23 - 6 = 17. The two parts share that edge,
    // so together they cover r without gap or overlap.
    const TBarParts parts = SplitBar(r, c.direction, 35, 6);
    EXPECT_EQ(parts.filled, c.filled) << c.name;
    EXPECT_EQ(parts.empty, c.empty) << c.name;
  }
}

TEST(ShrunkByOne, CollapsesInsteadOfTurningInsideOut) {
  EXPECT_EQ(ShrunkByOne(RectLTRB(0, 0, 121, 25)), RectLTRB(1, 1, 120, 24));
  EXPECT_EQ(ShrunkByOne(RectLTRB(1, 1, 3, 3)), RectLTRB(2, 2, 2, 2));
  // One column wide: moving both sides in would put the right edge left of the left one. The width
  // stops at zero instead, while the height still loses its two rows, 23 to 21.
  const QRect collapsed = ShrunkByOne(RectLTRB(1, 1, 2, 24));
  EXPECT_TRUE(collapsed.isEmpty());
  EXPECT_GE(collapsed.width(), 0);
  EXPECT_EQ(collapsed.height(), 21);
}

TEST(MeterText, CaptionThenPercentThenNothing) {
  EXPECT_EQ(MeterText("Copie", true, 42), "Copie");
  EXPECT_EQ(MeterText("Copie", false, 42), "Copie");
  EXPECT_EQ(MeterText("", true, 42), "42%");
  EXPECT_EQ(MeterText("", true, -3), "-3%");
  EXPECT_EQ(MeterText("", false, 42), "");
}

struct TileCase {
  const char* name;
  int w, h, pw, ph;
  TTileGrid grid;
};

// 100 is six tiles of 16 and 4 pixels more, so 7 columns with the last 4 wide. An exact fit keeps
// a full last tile and adds no empty one. Zero width still counts one column, of width 0.
TEST(TileGrid, RepeatsCutAtTheEdges) {
  const TileCase cases[] = {
      {"16 x 16 over 100 x 20", 100, 20, 16, 16, {7, 2, 4, 4}},
      {"exact fit", 32, 16, 16, 16, {2, 1, 16, 16}},
      {"picture larger than the room", 10, 5, 16, 16, {1, 1, 10, 5}},
      {"zero width gets one empty tile", 0, 20, 16, 16, {1, 2, 0, 4}},
  };
  for (const TileCase& c : cases) {
    const TTileGrid g = TileGrid(c.w, c.h, c.pw, c.ph);
    EXPECT_EQ(g.columns, c.grid.columns) << c.name;
    EXPECT_EQ(g.rows, c.grid.rows) << c.name;
    EXPECT_EQ(g.lastWidth, c.grid.lastWidth) << c.name;
    EXPECT_EQ(g.lastHeight, c.grid.lastHeight) << c.name;
  }
}

}  // namespace
