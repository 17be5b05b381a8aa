#pragma once

#include <QLine>
#include <QRect>
#include <array>

#include "platform/tcolor.h"

class QPainter;

enum class TBevelStyle { bsLowered, bsRaised };

// One line of a two-tone bevel and the colour it is drawn in.
struct BevelLine {
  QLine line;
  TColor color;
};

// The four one-pixel lines that frame `rect` as a box: its top and left
// edges in one colour and its bottom and right edges in the other, shadow
// first for a lowered box, highlight first for a raised one.
std::array<BevelLine, 4> BevelBoxLines(const QRect& rect, TBevelStyle style);

// Draws those lines, system colours taken from the application's palette.
void PaintBevelBox(QPainter& painter, const QRect& rect, TBevelStyle style);
