/*
 * Lengths stored at a fixed resolution pass through one rounding division, and rectangles apply it
 * to each edge.
 */
#include "platform/scaling.h"

#include <cmath>
#include <cstdint>

#include <QGuiApplication>
#include <QScreen>

int RoundedMulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return 0;
  const int64_t product = int64_t{number} * numerator;
  // Works on magnitudes so halves round away from zero: 2 at 150 dpi gives (600 + 120) / 240 = 3,
  // and -2 gives -3.
  const int64_t magnitude = (std::llabs(product) * 2 + std::llabs(denominator)) / (2 * std::llabs(denominator));
  const bool negative = (product < 0) != (denominator < 0);
  return static_cast<int>(negative ? -magnitude : magnitude);
}

int ScaleToDpi(int stored, int dpi) { return RoundedMulDiv(stored, dpi, kStoredPixelsPerInch); }

QRect ScaledRect(const QRect& stored, int dpi) {
  const int left = ScaleToDpi(stored.x(), dpi);
  const int top = ScaleToDpi(stored.y(), dpi);
  const int right = ScaleToDpi(stored.x() + stored.width(), dpi);
  const int bottom = ScaleToDpi(stored.y() + stored.height(), dpi);
  // Size follows from the rounded edges: at 96 dpi, x 1 and width 2 give edges 1 and 2, so width
  // 1.
  return QRect(left, top, right - left, bottom - top);
}

int ScreenDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 96;
  return static_cast<int>(std::lround(screen->logicalDotsPerInch()));
}
