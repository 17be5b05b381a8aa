#include "balloon/balloon_painting.h"

#include <QPainter>

#include "balloon/balloon_region.h"
#include "balloon/balloon_scale.h"

namespace {

void FillRegion(QPainter& painter, const QRegion& region, const QColor& color) {
  for (const QRect& rect : region) painter.fillRect(rect, color);
}

// Black over the balloon and its shadow, white elsewhere.
QImage ShadowMask(QSize size, const BalloonPicture& picture, const BalloonGeometry& g) {
  QImage mask(size, QImage::Format_RGB32);
  mask.fill(Qt::white);
  DrawBalloon(mask, picture.Shape, g.BodyRect, g.Points, 0, clBlack, clBlack);
  DrawBalloon(mask, picture.Shape, g.BodyRect, g.Points, picture.ShadowDepth, clBlack, clBlack);
  return mask;
}

QImage DeviceShadowMask(QSize size, const BalloonPicture& picture, const DeviceBalloon& device) {
  QImage mask(size, QImage::Format_RGB32);
  mask.fill(Qt::white);
  DrawDeviceBalloon(mask, picture.Shape, device, 0, clBlack, clBlack);
  DrawDeviceBalloon(mask, picture.Shape, device, device.ShadowOffset, clBlack, clBlack);
  return mask;
}

}  // namespace

void DrawDeviceBalloon(QImage& image, TBalloonShape shape, const DeviceBalloon& device, int offset, TColor fill,
                       TColor frame) {
  const QRegion outline = BalloonRegion(shape, device.BodyRect, device.Points, offset, device.CornerEllipse);
  QPainter painter(&image);
  FillRegion(painter, outline, ColorToQColor(fill));
  FillRegion(painter, RegionFrame(outline, device.FrameWidth), ColorToQColor(frame));
}

void DrawBalloon(QImage& image, TBalloonShape shape, const QRect& body, const BalloonPoints& points, int offset,
                 TColor fill, TColor frame) {
  const QRegion outline = BalloonRegion(shape, body, points, offset);
  QPainter painter(&image);
  FillRegion(painter, outline, ColorToQColor(fill));
  FillRegion(painter, RegionFrame(outline), ColorToQColor(frame));
}

void ShadeThroughPattern(QImage& image, const QImage& pattern, const QImage& mask) {
  constexpr QRgb kColourBits = 0x00FFFFFF;
  const int pw = pattern.width();
  const int ph = pattern.height();
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    const auto* maskRow = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    const auto* patternRow = reinterpret_cast<const QRgb*>(pattern.constScanLine(y % ph));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb background = row[x];
      const QRgb shade = (background & patternRow[x % pw]) | maskRow[x];
      const QRgb colour = background & shade & kColourBits;
      const bool madeBlack = ((patternRow[x % pw] | maskRow[x]) & kColourBits) == 0;
      row[x] = colour | (madeBlack ? 0xFF000000u : background & ~kColourBits);
    }
  }
}

QImage ComposeBalloon(const QImage& background, const BalloonPicture& picture, const QImage& shadowPattern) {
  QImage image = background.hasAlphaChannel() ? background.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                              : background.convertToFormat(QImage::Format_RGB32);
  const BalloonGeometry g = ComputeBalloonGeometry(image.size(), picture.Position, picture.ShadowDepth);
  if (picture.ShadowDepth > 0) {
    if (picture.ShadowStyle == ssSolid) {
      DrawBalloon(image, picture.Shape, g.BodyRect, g.Points, picture.ShadowDepth, clBlack, clBlack);
    } else {
      ShadeThroughPattern(image, shadowPattern, ShadowMask(image.size(), picture, g));
    }
  }
  DrawBalloon(image, picture.Shape, g.BodyRect, g.Points, 0, picture.FillColor, picture.BorderColor);

  QPainter painter(&image);
  painter.setFont(picture.Font.Face);
  painter.setPen(ColorToQColor(picture.Font.Color));
  painter.drawText(g.TextRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, picture.Caption);
  return image;
}

QImage ComposeBalloonAtScale(const QImage& background, QSize size, qreal scale, const BalloonPicture& picture,
                             const QImage& shadowPattern) {
  if (scale == 1.0) return ComposeBalloon(background, picture, shadowPattern);
  QImage image = background.hasAlphaChannel() ? background.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                              : background.convertToFormat(QImage::Format_RGB32);
  image.setDevicePixelRatio(1.0);  // the regions below are in device pixels
  const BalloonGeometry g = ComputeBalloonGeometry(size, picture.Position, picture.ShadowDepth);
  const DeviceBalloon device = ToDevicePixels(g, picture.ShadowDepth, kBalloonCornerEllipse, scale);
  if (picture.ShadowDepth > 0) {
    if (picture.ShadowStyle == ssSolid) {
      DrawDeviceBalloon(image, picture.Shape, device, device.ShadowOffset, clBlack, clBlack);
    } else {
      ShadeThroughPattern(image, ScaledPattern(shadowPattern, device.PatternBlock),
                          DeviceShadowMask(image.size(), picture, device));
    }
  }
  DrawDeviceBalloon(image, picture.Shape, device, 0, picture.FillColor, picture.BorderColor);

  // The caption in window pixels on a canvas of device pixels: the glyphs
  // are rasterised at the device's resolution.
  image.setDevicePixelRatio(scale);
  QPainter painter(&image);
  painter.setFont(picture.Font.Face);
  painter.setPen(ColorToQColor(picture.Font.Color));
  painter.drawText(g.TextRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, picture.Caption);
  return image;
}
