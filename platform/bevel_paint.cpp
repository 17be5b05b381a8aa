/*
 * Works out the four lines of a two-colour box and draws them, changing a line's colour when it
 * would not stand out from the background.
 */
#include "platform/bevel_paint.h"

#include <QPainter>
#include <cstdlib>

std::array<BevelLine, 4> BevelBoxLines(const QRect& rect, TBevelStyle style) {
  const TColor topLeft = style == TBevelStyle::bsLowered ? clBtnShadow : clBtnHighlight;
  const TColor bottomRight = style == TBevelStyle::bsLowered ? clBtnHighlight : clBtnShadow;
  const int left = rect.left();
  const int top = rect.top();
  // QRect's right and bottom are the last pixels inside it, so a 10 by 5 box at 0, 0 has its far
  // lines at 9 and 4.
  const int right = rect.right();
  const int bottom = rect.bottom();
  return {{
      {QLine(left, top, right, top), topLeft},
      {QLine(left, top, left, bottom), topLeft},
      {QLine(left, bottom, right, bottom), bottomRight},
      {QLine(right, top, right, bottom), bottomRight},
  }};
}

bool TooFaintOn(const QColor& line, const QColor& background) {
  // Lightness on 0..255: a difference under 32 is lost in one pixel.
  constexpr int kLeastDifference = 32;
  // An invalid background turns the test off. Lightness 240 on 255 differs by 15 and is too faint.
  return background.isValid() && std::abs(line.lightness() - background.lightness()) < kLeastDifference;
}

void PaintBevelBox(QPainter& painter, const QRect& rect, TBevelStyle style, const QColor& background) {
  if (rect.isEmpty()) return;
  const std::array<BevelLine, 4> lines = BevelBoxLines(rect, style);
  for (const BevelLine& line : lines) {
    QColor colour = ColorToQColor(line.color);
    if (TooFaintOn(colour, background)) {
      // The other colour of the box: the first line's, or the last's.
      const TColor other = line.color == lines.front().color ? lines.back().color : lines.front().color;
      // When both colours are too faint, the line keeps its own.
      if (!TooFaintOn(ColorToQColor(other), background)) colour = ColorToQColor(other);
    }
    painter.setPen(colour);
    painter.drawLine(line.line);
  }
}
