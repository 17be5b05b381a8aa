/*
 * Integer arithmetic behind the meter's bar, percentage, text and picture tiling. Percentages,
 * counts and bar lengths are truncated towards zero and then clamped; rectangles are worked on
 * with exclusive right and bottom edges, so a width is a plain difference.
 */
#include "feedback/meter_geometry.h"

#include <algorithm>
#include <limits>

#include "platform/rect_edges.h"

namespace {

template <typename Narrow>
Narrow Saturated(int64_t value) {
  // Clamped before narrowing: 40000 becomes 32767 as int16_t, where a bare cast would wrap to
  // -25536.
  return static_cast<Narrow>(
      std::clamp<int64_t>(value, std::numeric_limits<Narrow>::min(), std::numeric_limits<Narrow>::max()));
}

// Rows or columns of tiles along one side: whole repeats, plus one for a cut
// remainder or when not even one repeat fits.
int TileCount(int length, int tile) {
  const int whole = length / tile;
  return whole + ((length % tile > 0 || whole == 0) ? 1 : 0);
}

}  // namespace

QRect ShrunkByOne(const QRect& r) {
  int left = r.left() + 1;
  int top = r.top() + 1;
  int right = ExclusiveRight(r) - 1;
  int bottom = ExclusiveBottom(r) - 1;
  // A rectangle at left 5 with width 1 gives left 6 and right 5; both become 5, an empty width.
  if (right < left) left = right = (left + right) / 2;
  if (bottom < top) top = bottom = (top + bottom) / 2;
  return RectLTRB(left, top, right, bottom);
}

int16_t PercentOf(int32_t completed, int32_t total) { return Saturated<int16_t>(int64_t{completed} * 100 / total); }

// Truncation can lose the count on a trip through PercentOf: 1 of 3 is 33 percent, which gives
// back 0.
int32_t CompletedOfPercent(int16_t percent, int32_t total) {
  return Saturated<int32_t>(int64_t{percent} * total / 100);
}

int BarLength(int32_t completed, int32_t total, int extent) {
  // Leaves early because std::clamp needs an upper bound no lower than its lower one.
  if (extent <= 0) return 0;
  const int64_t length = int64_t{completed} * extent / total;
  return static_cast<int>(std::clamp<int64_t>(length, 0, extent));
}

TBarParts SplitBar(const QRect& r, TMeterDirection direction, int a, int b) {
  const int left = r.left();
  const int top = r.top();
  const int right = ExclusiveRight(r);
  const int bottom = ExclusiveBottom(r);
  switch (direction) {
    case mdRightToLeft: return {RectLTRB(right - a, top, right, bottom), RectLTRB(left, top, right - a, bottom)};
    case mdTopToBottom: return {RectLTRB(left, top, right, top + b), RectLTRB(left, top + b, right, bottom)};
    case mdBottomToTop: return {RectLTRB(left, bottom - b, right, bottom), RectLTRB(left, top, right, bottom - b)};
    case mdLeftToRight:
    default: return {RectLTRB(left, top, left + a, bottom), RectLTRB(left + a, top, right, bottom)};
  }
}

QString MeterText(const QString& caption, bool showPercent, int16_t percent) {
  if (!caption.isEmpty()) return caption;
  if (showPercent) return QString::number(percent) + QLatin1Char('%');
  return {};
}

TTileGrid TileGrid(int w, int h, int pw, int ph) {
  // Zero columns tell TileDraw to draw nothing, and TileCount never divides by zero.
  if (pw <= 0 || ph <= 0) return {};
  TTileGrid grid;
  grid.columns = TileCount(w, pw);
  grid.rows = TileCount(h, ph);
  // With w 10 and pw 4 there are 3 columns, the last 10 - 8 = 2 wide; with w 8 there are 2, the
  // last a full 4.
  grid.lastWidth = w - (grid.columns - 1) * pw;
  grid.lastHeight = h - (grid.rows - 1) * ph;
  return grid;
}
