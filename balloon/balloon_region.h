#pragma once

#include <QRegion>

#include "balloon/balloon_geometry.h"

// The rectangle with its corners rounded by an ellipse `ellipseWidth` x
// `ellipseHeight`, pixel for pixel as the desktop's round-rect region: it
// leaves out the rectangle's last column and row, and each corner row is cut
// where a quarter of the ellipse, sampled at the row's middle, passes.
QRegion RoundRectRegion(const QRect& rect, int ellipseWidth, int ellipseHeight);

// The balloon's outline, body and pointer, moved right and down by `offset`
// (an offset of 0 or less moves nothing). The pointer is filled odd-even.
QRegion BalloonRegion(TBalloonShape shape, const QRect& body, const BalloonPoints& points, int offset);

// The one-pixel inner border of `region`: its pixels that have a horizontal
// or vertical neighbour outside it.
QRegion RegionFrame(const QRegion& region);
