#pragma once

#include <QRegion>

#include "balloon/balloon_geometry.h"

// The rectangle with its corners rounded by an ellipse `ellipseWidth` x
// `ellipseHeight`, pixel for pixel as the desktop's round-rect region: it
// leaves out the rectangle's last column and row, and each corner row is cut
// where a quarter of the ellipse, sampled at the row's middle, passes.
QRegion RoundRectRegion(const QRect& rect, int ellipseWidth, int ellipseHeight);

// The round-rect body's corner ellipse, in window pixels.
inline constexpr int kBalloonCornerEllipse = 18;

// The balloon's outline, body and pointer, moved right and down by `offset`
// (an offset of 0 or less moves nothing). The pointer is filled odd-even.
// `cornerEllipse` is the round rect's corner, for an outline in device pixels.
QRegion BalloonRegion(TBalloonShape shape, const QRect& body, const BalloonPoints& points, int offset,
                      int cornerEllipse = kBalloonCornerEllipse);

// The inner border of `region`, `width` pixels thick: its pixels within
// `width` steps of a pixel outside it, horizontally or vertically.
QRegion RegionFrame(const QRegion& region, int width = 1);
