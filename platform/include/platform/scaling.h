#pragma once

#include <QRect>

// The stored window layout is in pixels at 120 pixels per inch; these scale
// it to the screen the window is shown on.

constexpr int kStoredPixelsPerInch = 120;

// number * numerator / denominator, rounded to the nearest integer with
// halves away from zero, as the desktop's MulDiv does; 0 for a zero
// denominator.
int RoundedMulDiv(int number, int numerator, int denominator);

// A stored coordinate or length at `dpi` pixels per inch.
int ScaleToDpi(int stored, int dpi);

// A stored rectangle at `dpi`. Its edges are scaled rather than its size, so
// controls that touch at 120 pixels per inch still touch when scaled.
QRect ScaledRect(const QRect& stored, int dpi);

// The primary screen's logical resolution, rounded; 96 without a screen.
int ScreenDpi();
