#include "platform/bevel_paint.h"

#include <QPainter>

std::array<BevelLine, 4> BevelBoxLines(const QRect& rect, TBevelStyle style) {
  const TColor topLeft = style == TBevelStyle::bsLowered ? clBtnShadow : clBtnHighlight;
  const TColor bottomRight = style == TBevelStyle::bsLowered ? clBtnHighlight : clBtnShadow;
  const int left = rect.left();
  const int top = rect.top();
  const int right = rect.right();
  const int bottom = rect.bottom();
  return {{
      {QLine(left, top, right, top), topLeft},
      {QLine(left, top, left, bottom), topLeft},
      {QLine(left, bottom, right, bottom), bottomRight},
      {QLine(right, top, right, bottom), bottomRight},
  }};
}

void PaintBevelBox(QPainter& painter, const QRect& rect, TBevelStyle style) {
  if (rect.isEmpty()) return;
  for (const BevelLine& line : BevelBoxLines(rect, style)) {
    painter.setPen(ColorToQColor(line.color));
    painter.drawLine(line.line);
  }
}
