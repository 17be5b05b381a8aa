#include "feedback/meter_geometry.h"

#include <algorithm>
#include <limits>

namespace {

template <typename Narrow>
Narrow Saturated(int64_t value) {
  return static_cast<Narrow>(std::clamp<int64_t>(value, std::numeric_limits<Narrow>::min(),
                                                 std::numeric_limits<Narrow>::max()));
}

// Rows or columns of tiles along one side: whole repeats, plus one for a cut
// remainder or when not even one repeat fits.
int TileCount(int length, int tile) {
  const int whole = length / tile;
  return whole + ((length % tile > 0 || whole == 0) ? 1 : 0);
}

}  // namespace

TRect ShrunkByOne(TRect r) {
  r.left += 1;
  r.top += 1;
  r.right -= 1;
  r.bottom -= 1;
  if (r.right < r.left) r.left = r.right = (r.left + r.right) / 2;
  if (r.bottom < r.top) r.top = r.bottom = (r.top + r.bottom) / 2;
  return r;
}

int16_t PercentOf(int32_t completed, int32_t total) {
  return Saturated<int16_t>(int64_t{completed} * 100 / total);
}

int32_t CompletedOfPercent(int16_t percent, int32_t total) {
  return Saturated<int32_t>(int64_t{percent} * total / 100);
}

int BarLength(int32_t completed, int32_t total, int extent) {
  if (extent <= 0) return 0;
  const int64_t length = int64_t{completed} * extent / total;
  return static_cast<int>(std::clamp<int64_t>(length, 0, extent));
}

TBarParts SplitBar(const TRect& r, TMeterDirection direction, int a, int b) {
  switch (direction) {
    case mdRightToLeft:
      return {{r.right - a, r.top, r.right, r.bottom}, {r.left, r.top, r.right - a, r.bottom}};
    case mdTopToBottom:
      return {{r.left, r.top, r.right, r.top + b}, {r.left, r.top + b, r.right, r.bottom}};
    case mdBottomToTop:
      return {{r.left, r.bottom - b, r.right, r.bottom}, {r.left, r.top, r.right, r.bottom - b}};
    case mdLeftToRight:
    default:
      return {{r.left, r.top, r.left + a, r.bottom}, {r.left + a, r.top, r.right, r.bottom}};
  }
}

QString MeterText(const QString& caption, bool showPercent, int16_t percent) {
  if (!caption.isEmpty()) return caption;
  if (showPercent) return QString::number(percent) + QLatin1Char('%');
  return {};
}

TTileGrid TileGrid(int w, int h, int pw, int ph) {
  if (pw <= 0 || ph <= 0) return {};
  TTileGrid grid;
  grid.columns = TileCount(w, pw);
  grid.rows = TileCount(h, ph);
  grid.lastWidth = w - (grid.columns - 1) * pw;
  grid.lastHeight = h - (grid.rows - 1) * ph;
  return grid;
}
