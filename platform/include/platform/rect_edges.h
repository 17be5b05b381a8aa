#pragma once

#include <QPoint>
#include <QRect>

// The desktop writes a rectangle as left, top, right, bottom with the right
// and bottom edges exclusive: one past the last column and row. QRect keeps
// them inclusive. These are the one place where the two meet, so that no
// drawing step adds or takes 1 of its own.

// The QRect of the desktop's rectangle (left, top, right, bottom).
constexpr QRect RectLTRB(int left, int top, int right, int bottom) {
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The first column right of `rect`, and the first row below it.
constexpr int ExclusiveRight(const QRect& rect) { return rect.x() + rect.width(); }
constexpr int ExclusiveBottom(const QRect& rect) { return rect.y() + rect.height(); }
