#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include "balloon/balloon_geometry.h"

// A balloon's measures in device pixels, for a window drawn at `scale`
// device pixels to each of its own (1, 1.25, 1.5, 2, ...). Every edge is
// rounded on its own, so that neighbouring parts still meet.
struct DeviceBalloon {
  QRect bodyRect;
  BalloonPoints points;
  int shadowOffset = 0;
  int cornerEllipse = 0;
  int frameWidth = 1;    // the one-pixel frame, as thick as one window pixel
  int patternBlock = 1;  // each pixel of the shadow's checkerboard, squared
};

// `length` window pixels in device pixels.
int DevicePixels(int length, qreal scale);
// The device pixels that a window of `size` covers.
QSize DeviceSize(QSize size, qreal scale);
QRect DeviceRect(const QRect& rect, qreal scale);

DeviceBalloon ToDevicePixels(const BalloonGeometry& geometry, int shadowDepth, int cornerEllipse, qreal scale);

// The shadow's checkerboard with each pixel made `block` x `block`.
QImage ScaledPattern(const QImage& pattern, int block);
