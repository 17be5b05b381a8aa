/*
 * Builds the balloon's outline as pixel regions. BalloonRegion unites the pointer triangle with a
 * plain or rounded body, and RoundRectRegion takes the cut of each corner row from CornerInset.
 * RegionFrame works on the united outline, so no border line runs between body and pointer.
 */
#include "balloon/balloon_region.h"

#include <algorithm>
#include <cmath>

#include <QPolygon>

namespace {

// How far in from the side the row `row` of a corner is cut, for rows
// counted from the rectangle's top or bottom edge.
int CornerInset(int row, int ellipseWidth, int ellipseHeight) {
  const double ry = ellipseHeight / 2.0;
  const double rx = ellipseWidth / 2.0;
  // The row's distance from the ellipse's centre as a share of its vertical radius. For a 20 x 20
  // ellipse, row 0 gives 0.95, a half width of about 3.12 and an inset of 7.
  const double dy = (ry - (row + 0.5)) / ry;
  if (dy <= 0) return 0;
  const double halfWidth = rx * std::sqrt(1.0 - dy * dy);
  return static_cast<int>(std::lround(rx - halfWidth));
}

}  // namespace

QRegion RoundRectRegion(const QRect& bounds, int ellipseWidth, int ellipseHeight) {
  const QRect rect = bounds.adjusted(0, 0, -1, -1);
  if (rect.isEmpty()) return QRegion();
  const int ew = std::clamp(ellipseWidth, 0, rect.width());
  const int eh = std::clamp(ellipseHeight, 0, rect.height());
  QRegion region;
  // A height of 0 or 1 gives no corner rows, so CornerInset never divides by a zero radius.
  const int cornerRows = eh / 2;
  // The middle band, then each rounded row above and below it.
  region += QRect(rect.left(), rect.top() + cornerRows, rect.width(), rect.height() - 2 * cornerRows);
  for (int row = 0; row < cornerRows; ++row) {
    const int inset = CornerInset(row, ew, eh);
    const int width = rect.width() - 2 * inset;
    region += QRect(rect.left() + inset, rect.top() + row, width, 1);
    region += QRect(rect.left() + inset, rect.bottom() - row, width, 1);
  }
  return region;
}

QRegion BalloonRegion(TBalloonShape shape, const QRect& body, const BalloonPoints& points, int offset,
                      int cornerEllipse) {
  const QPoint shift = offset > 0 ? QPoint(offset, offset) : QPoint(0, 0);
  const QRect movedBody = body.translated(shift);
  const QRegion bodyRegion = shape == bsRoundRect ? RoundRectRegion(movedBody, cornerEllipse, cornerEllipse)
                                                  : QRegion(movedBody);
  QPolygon triangle;
  for (const QPoint& point : points) triangle << point + shift;
  const QRegion pointerRegion(triangle, Qt::OddEvenFill);
  return pointerRegion.united(bodyRegion);
}

QRegion RegionFrame(const QRegion& region, int width) {
  QRegion inner = region;
  for (int step = 0; step < std::max(1, width); ++step) {
    // Each step peels one pixel off all sides: a 10 x 10 square leaves 8 x 8, so its frame has 36
    // pixels. All four shifts use the region as it was before the step.
    inner = inner.intersected(inner.translated(1, 0))
                .intersected(inner.translated(-1, 0))
                .intersected(inner.translated(0, 1))
                .intersected(inner.translated(0, -1));
  }
  return region.subtracted(inner);
}
