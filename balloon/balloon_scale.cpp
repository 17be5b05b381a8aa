/*
 * Converts a balloon's layout and shadow pattern from window pixels to device pixels. Coordinates
 * go through the one rounding in DevicePixels, so edges that coincide before scaling still
 * coincide after it.
 */
#include "balloon/balloon_scale.h"

#include <algorithm>
#include <cmath>

int DevicePixels(int length, qreal scale) { return static_cast<int>(std::lround(length * scale)); }

QSize DeviceSize(QSize size, qreal scale) {
  // Rounded up: a part pixel at the edge still belongs to the window.
  return QSize(static_cast<int>(std::ceil(size.width() * scale - 1e-9)),
               static_cast<int>(std::ceil(size.height() * scale - 1e-9)));
}

QRect DeviceRect(const QRect& rect, qreal scale) {
  // Edges are rounded, not the width, so adjoining rectangles still meet. At 1.5, a left edge of 1
  // and width of 1 become 2 and 1.
  const int left = DevicePixels(rect.left(), scale);
  const int top = DevicePixels(rect.top(), scale);
  return QRect(QPoint(left, top), QPoint(DevicePixels(rect.left() + rect.width(), scale) - 1,
                                         DevicePixels(rect.top() + rect.height(), scale) - 1));
}

DeviceBalloon ToDevicePixels(const BalloonGeometry& geometry, int shadowDepth, int cornerEllipse, qreal scale) {
  DeviceBalloon device;
  device.bodyRect = DeviceRect(geometry.BodyRect, scale);
  for (size_t i = 0; i < geometry.Points.size(); ++i) {
    device.points[i] = QPoint(DevicePixels(geometry.Points[i].x(), scale), DevicePixels(geometry.Points[i].y(), scale));
  }
  device.shadowOffset = DevicePixels(shadowDepth, scale);
  device.cornerEllipse = DevicePixels(cornerEllipse, scale);
  // At least one pixel, so the frame survives small scales.
  device.frameWidth = std::max(1, DevicePixels(1, scale));
  device.patternBlock = device.frameWidth;
  return device;
}

QImage ScaledPattern(const QImage& pattern, int block) {
  if (block <= 1 || pattern.isNull()) return pattern;
  // Fast scaling repeats pixels without blending, which keeps the pattern's colours unmixed.
  return pattern.scaled(pattern.size() * block, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}
