#pragma once

#include <cstdint>

#include <QRect>
#include <QString>

#include "feedback/meter_types.h"

// `r` with each side moved one pixel inwards; a rectangle too small for that
// collapses to an empty one at its middle instead of turning inside out.
QRect ShrunkByOne(const QRect& r);

// The whole percentage of `completed` against `total` (never 0). The product is
// formed in 64 bits so large tables do not wrap; a quotient beyond the 16-bit
// range (only negative counts or totals lead there) is held at that range's
// end, so its sign is kept.
int16_t PercentOf(int32_t completed, int32_t total);

// The count that stands for `percent` of `total`, in 64 bits, held within the
// 32-bit range.
int32_t CompletedOfPercent(int16_t percent, int32_t total);

// Pixels of `extent` that `completed` of `total` fills, formed in 64 bits and
// held within 0..extent, so the bar never leaves its rectangle.
int BarLength(int32_t completed, int32_t total, int extent);

// The filled and the empty part of the inner rectangle.
struct TBarParts {
  QRect filled;
  QRect empty;
};

// Splits `r` for `direction`, given the horizontal length `a` and vertical
// length `b` of the bar (each already within `r`).
TBarParts SplitBar(const QRect& r, TMeterDirection direction, int a, int b);

// The meter's text: the caption when not empty, else the percentage and "%"
// when shown, else nothing.
QString MeterText(const QString& caption, bool showPercent, int16_t percent);

// How a picture of pw x ph repeats over w x h: the picture's corner sits at the
// rectangle's corner and the last column and row are cut at its edges.
struct TTileGrid {
  int columns = 0;
  int rows = 0;
  int lastWidth = 0;
  int lastHeight = 0;
};
TTileGrid TileGrid(int w, int h, int pw, int ph);
