/*
 * Checks where the balloon goes beside the mouse and which mouse buttons count as down.
 * PlaceAtCursor is tested as a move for a given corner. PlaceBalloon also takes the screen and may
 * end at another corner than the one asked for, so its table holds both the corner and the place.
 * The expected points follow the same corner rules in both tables.
 */
#include <gtest/gtest.h>

#include "balloon/balloon_placement.h"
#include "balloon/tballoonhintwindow.h"

namespace {

struct CursorCase {
  const char* name;
  TBalloonPosition position;
  QPoint topLeft;
};

// A 100 x 50 window for the mouse at (400, 300): the named corner comes to
// the mouse, whose hot spot stays just outside the window.
TEST(PlaceAtCursor, BringsTheNamedCornerToTheMouse) {
  // For above-left, 400 - 100 and 300 - 50 give (300, 250), whose last column and row are 399 and
  // 299, so the mouse is already outside. Below-right would start on the mouse itself, hence its
  // extra pixel on both axes.
  const CursorCase cases[] = {
      {"above-left ends left of and above the mouse", bpAboveLeft, {300, 250}},
      {"above-right starts at the mouse's column", bpAboveRight, {400, 250}},
      {"below-left starts at the mouse's row", bpBelowLeft, {300, 300}},
      {"below-right starts one pixel past the mouse", bpBelowRight, {401, 301}},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QRect placed = PlaceAtCursor(QRect(0, 0, 100, 50), QPoint(400, 300), c.position);
    EXPECT_EQ(placed, QRect(c.topLeft, QSize(100, 50)));
  }
}

TEST(PlaceAtCursor, MovesARectangleThatIsNotAtTheOrigin) {
  // The corners above or left of the mouse land on it wherever the rectangle
  // started; below-right is a plain move by the mouse's place and one pixel.
  EXPECT_EQ(PlaceAtCursor(QRect(10, 20, 100, 50), QPoint(400, 300), bpAboveLeft).topLeft(), QPoint(300, 250));
  // The column is added to the rectangle's own left, 10 + 400, while the row comes from the height
  // alone, 300 - 50.
  EXPECT_EQ(PlaceAtCursor(QRect(10, 20, 100, 50), QPoint(400, 300), bpAboveRight).topLeft(), QPoint(410, 250));
  EXPECT_EQ(PlaceAtCursor(QRect(10, 20, 100, 50), QPoint(400, 300), bpBelowRight).topLeft(), QPoint(411, 321));
}

struct FlipCase {
  const char* name;
  TBalloonPosition preferred;
  QPoint cursor;
  QSize screen;
  TBalloonPosition shown;
  QPoint topLeft;
};

// A 100 x 50 balloon.
TEST(PlaceBalloon, FlipsEachAxisOnceToStayOnTheScreen) {
  const QSize screen(800, 600);
  // Above at row 10 would start at 10 - 50 = -40 and flips; at row 50 it starts at 0 and stays. At
  // column 700 above-right ends at 800 and fits, while below-right starts at 701, ends at 801 and
  // flips. A flip is not undone when the other side fails too, so the rectangle may start at -20
  // or run past the screen.
  const FlipCase cases[] = {
      {"room everywhere keeps the preferred corner", bpAboveRight, {400, 300}, screen, bpAboveRight, {400, 250}},
      {"10 pixels below the top goes below", bpAboveRight, {400, 10}, screen, bpBelowRight, {401, 11}},
      {"exactly fitting above stays above", bpAboveRight, {400, 50}, screen, bpAboveRight, {400, 0}},
      {"near the bottom goes above", bpBelowLeft, {400, 560}, screen, bpAboveLeft, {300, 510}},
      {"exactly fitting below stays below", bpBelowLeft, {400, 550}, screen, bpBelowLeft, {300, 550}},
      {"near the right edge goes left", bpAboveRight, {750, 300}, screen, bpAboveLeft, {650, 250}},
      {"X + Width equal to the screen's width fits", bpAboveRight, {700, 300}, screen, bpAboveRight, {700, 250}},
      {"one pixel past the mouse overruns at the right", bpBelowRight, {700, 300}, screen, bpBelowLeft, {600, 300}},
      {"near the left edge goes right", bpAboveLeft, {40, 300}, screen, bpAboveRight, {40, 250}},
      {"a top-right corner flips both ways", bpAboveRight, {780, 5}, screen, bpBelowLeft, {680, 5}},
      {"fits neither above nor below: below, off the bottom",
       bpAboveRight,
       {400, 30},
       {800, 60},
       bpBelowRight,
       {401, 31}},
      {"fits neither below nor above: above, off the top",
       bpBelowRight,
       {400, 30},
       {800, 60},
       bpAboveRight,
       {400, -20}},
      {"fits neither right nor left: left, off the left", bpAboveRight, {75, 300}, {150, 600}, bpAboveLeft, {-25, 250}},
      {"fits neither left nor right: right, off the right",
       bpAboveLeft,
       {75, 300},
       {150, 600},
       bpAboveRight,
       {75, 250}},
      {"off the bottom and the top at once: below wins", bpAboveRight, {400, 40}, {800, 30}, bpBelowRight, {401, 41}},
  };
  for (const FlipCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BalloonPlacement placement = PlaceBalloon(QSize(100, 50), c.cursor, c.preferred, c.screen);
    EXPECT_EQ(placement.position, c.shown);
    EXPECT_EQ(placement.rect, QRect(c.topLeft, QSize(100, 50)));
  }
}

TEST(AnyMouseButtonDown, CountsTheLeftTheRightAndTheMiddleButtonOnly) {
  EXPECT_FALSE(AnyMouseButtonDown(Qt::NoButton));
  EXPECT_TRUE(AnyMouseButtonDown(Qt::LeftButton));
  EXPECT_TRUE(AnyMouseButtonDown(Qt::RightButton));
  EXPECT_TRUE(AnyMouseButtonDown(Qt::MiddleButton));
  // A counted button is found among others, so what matters is a bit in the set and not equality.
  EXPECT_TRUE(AnyMouseButtonDown(Qt::BackButton | Qt::RightButton));
  EXPECT_FALSE(AnyMouseButtonDown(Qt::BackButton | Qt::ForwardButton));
}

}  // namespace
