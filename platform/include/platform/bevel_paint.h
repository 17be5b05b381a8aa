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
// Given the colour the box lies on, a line whose colour is too close to it
// to be seen (a white highlight on the light grey of a modern desktop) is
// drawn in the other colour, so that the box is seen whole.
void PaintBevelBox(QPainter& painter, const QRect& rect, TBevelStyle style, const QColor& background = QColor());

// Whether a one-pixel line of `line` is hard to tell from `background`.
bool TooFaintOn(const QColor& line, const QColor& background);
