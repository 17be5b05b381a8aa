#pragma once

#include <cstdint>

#include <QString>

#include "feedback/meter_types.h"

// A rectangle as the meter's drawing steps see it: right and bottom are the
// first column and row outside it.
struct TRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// `r` with each side moved one pixel inwards; a rectangle too small for that
// collapses to an empty one at its middle instead of turning inside out.
TRect ShrunkByOne(TRect r);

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
  TRect filled;
  TRect empty;
};

// Splits `r` for `direction`, given the horizontal length `a` and vertical
// length `b` of the bar (each already within `r`).
TBarParts SplitBar(const TRect& r, TMeterDirection direction, int a, int b);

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
