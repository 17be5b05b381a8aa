/*
 * Checks the pixel shapes of the balloon: the round-rect body, the three-point pointer, both
 * together moved by an offset, and the one-pixel frame. Rows turns a region into spans that can be
 * compared with a written table, which pins the round corners and the pointer row by row. The
 * remaining tests compare regions with each other or ask about single pixels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "balloon/balloon_region.h"

namespace {

// One row of a region: [left, right) on row y.
struct Span {
  int y;
  int left;
  int right;
  friend bool operator==(const Span&, const Span&) = default;
};

// Scans the bounding box and adds a span for each unbroken run, so a row with a gap gives several.
// An empty region has a null bounding box, whose bottom lies above its top, and gives no rows.
std::vector<Span> Rows(const QRegion& region) {
  std::vector<Span> rows;
  const QRect box = region.boundingRect();
  for (int y = box.top(); y <= box.bottom(); ++y) {
    int x = box.left();
    while (x <= box.right()) {
      if (!region.contains(QPoint(x, y))) {
        ++x;
        continue;
      }
      const int left = x;
      while (x <= box.right() && region.contains(QPoint(x, y))) ++x;
      rows.push_back({y, left, x});
    }
  }
  return rows;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Span.
void PrintTo(const Span& s, std::ostream* os) { *os << "{" << s.y << ", " << s.left << ", " << s.right << "}"; }

TEST(RoundRectRegion, MatchesTheDesktopsRegionPixelForPixel) {
  // The rows the desktop's round-rect region gives for (0, 0, 40, 30) with an
  // 18 x 18 ellipse.
  const int insets[] = {6, 4, 3, 2, 1, 1, 0, 0, 0};
  std::vector<Span> expected;
  for (int y = 0; y < 29; ++y) {
    // The region is one pixel short of the rectangle at the right and bottom, 39 x 29. Rows 1 and
    // 27 are both 1 from an end and take inset 4, giving [4, 35).
    const int fromEdge = std::min(y, 28 - y);
    const int inset = fromEdge < 9 ? insets[fromEdge] : 0;
    expected.push_back({y, inset, 39 - inset});
  }
  EXPECT_EQ(Rows(RoundRectRegion(RectLTRB(0, 0, 40, 30), 18, 18)), expected);
}

TEST(RoundRectRegion, IsMovedWithItsRectangle) {
  const QRegion here = RoundRectRegion(RectLTRB(0, 0, 40, 30), 18, 18);
  EXPECT_EQ(RoundRectRegion(RectLTRB(15, 19, 55, 49), 18, 18), here.translated(15, 19));
}

// A row runs between the two slanted edges, each rounded up: at row 10, 21 * 10 / 19 = 11.05 gives
// 12 and 41 * 10 / 19 = 21.58 gives 22. On row 0 both edges meet at 0, so the span is empty.
TEST(PointerRegion, MatchesTheDesktopsOddEvenPolygon) {
  // The rows the desktop's polygon region gives for the below-right pointer
  // (0, 0), (21, 19), (41, 19): row 0 holds no pixel, the tip's pixel is (2, 1).
  const std::vector<Span> expected = {{1, 2, 3},    {2, 3, 5},    {3, 4, 7},    {4, 5, 9},    {5, 6, 11},
                                      {6, 7, 13},   {7, 8, 16},   {8, 9, 18},   {9, 10, 20},  {10, 12, 22},
                                      {11, 13, 24}, {12, 14, 26}, {13, 15, 29}, {14, 16, 31}, {15, 17, 33},
                                      {16, 18, 35}, {17, 19, 37}, {18, 20, 39}};
  const BalloonPoints points = {QPoint(0, 0), QPoint(21, 19), QPoint(41, 19)};
  // A body far away keeps the pointer's own rows apart.
  const QRegion outline = BalloonRegion(bsRectangle, RectLTRB(200, 200, 210, 210), points, 0);
  EXPECT_EQ(Rows(outline.subtracted(QRegion(RectLTRB(200, 200, 210, 210)))), expected);
}

TEST(BalloonRegion, IsBodyAndPointerMovedByAPositiveOffsetOnly) {
  const QRect body = RectLTRB(15, 19, 100, 60);
  const BalloonPoints points = {QPoint(0, 0), QPoint(21, 19), QPoint(41, 19)};
  for (const TBalloonShape shape : {bsRoundRect, bsRectangle}) {
    const QRegion still = BalloonRegion(shape, body, points, 0);
    // A negative offset counts as none rather than moving the region up and left.
    EXPECT_EQ(BalloonRegion(shape, body, points, -5), still);
    EXPECT_EQ(BalloonRegion(shape, body, points, 8), still.translated(8, 8));
  }
}

TEST(BalloonRegion, RectangleKeepsSquareCornersRoundRectCutsThem) {
  const QRect body = RectLTRB(15, 0, 100, 41);
  const BalloonPoints points = {QPoint(0, 60), QPoint(21, 40), QPoint(41, 40)};
  const QRegion square = BalloonRegion(bsRectangle, body, points, 0);
  const QRegion round = BalloonRegion(bsRoundRect, body, points, 0);
  for (const QPoint corner : {QPoint(15, 0), QPoint(99, 0), QPoint(99, 40)}) {
    EXPECT_TRUE(square.contains(corner)) << corner.x() << "," << corner.y();
    EXPECT_FALSE(round.contains(corner)) << corner.x() << "," << corner.y();
  }
  // The pointer is the same for both shapes.
  const QRegion pointerRows(RectLTRB(0, 41, 100, 60));
  // The body's last row is 40, so from row 41 down only the pointer is left to compare.
  EXPECT_EQ(square.intersected(pointerRows), round.intersected(pointerRows));
}

TEST(RegionFrame, IsThePixelsWithANeighbourOutside) {
  const QRect body = RectLTRB(15, 0, 100, 41);
  const BalloonPoints points = {QPoint(0, 60), QPoint(21, 40), QPoint(41, 40)};
  for (const TBalloonShape shape : {bsRoundRect, bsRectangle}) {
    const QRegion outline = BalloonRegion(shape, body, points, 0);
    const QRegion frame = RegionFrame(outline);
    // The scan goes beyond the outline on all four sides, so a frame pixel just outside it would
    // be caught.
    for (int y = -1; y <= 61; ++y) {
      for (int x = -1; x <= 101; ++x) {
        const QPoint p(x, y);
        const bool inside = outline.contains(p);
        const bool edge = inside && (!outline.contains(p + QPoint(1, 0)) || !outline.contains(p - QPoint(1, 0)) ||
                                     !outline.contains(p + QPoint(0, 1)) || !outline.contains(p - QPoint(0, 1)));
        ASSERT_EQ(frame.contains(p), edge) << int(shape) << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
