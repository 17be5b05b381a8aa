/*
 * Paints a balloon over a background image in a fixed order: shadow, then body and pointer, then
 * caption. ComposeBalloon works in window pixels; ComposeBalloonAtScale does the same in device
 * pixels and hands over to it at scale 1. Shapes come from BalloonRegion as pixel regions. A
 * patterned shadow first draws those shapes into a mask, which ShadeThroughPattern combines with
 * the pattern and the background.
 */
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
  // The balloon's own area is masked along with the shadow's; what is shaded there disappears when
  // the balloon is painted over it.
  DrawBalloon(mask, picture.shape, g.BodyRect, g.Points, 0, clBlack, clBlack);
  DrawBalloon(mask, picture.shape, g.BodyRect, g.Points, picture.shadowDepth, clBlack, clBlack);
  return mask;
}

// The same mask for a scaled balloon, with the shadow offset already in device pixels.
QImage DeviceShadowMask(QSize size, const BalloonPicture& picture, const DeviceBalloon& device) {
  QImage mask(size, QImage::Format_RGB32);
  mask.fill(Qt::white);
  DrawDeviceBalloon(mask, picture.shape, device, 0, clBlack, clBlack);
  DrawDeviceBalloon(mask, picture.shape, device, device.shadowOffset, clBlack, clBlack);
  return mask;
}

}  // namespace

void DrawDeviceBalloon(QImage& image, TBalloonShape shape, const DeviceBalloon& device, int offset, TColor fill,
                       TColor frame) {
  const QRegion outline = BalloonRegion(shape, device.bodyRect, device.points, offset, device.cornerEllipse);
  QPainter painter(&image);
  FillRegion(painter, outline, ColorToQColor(fill));
  // The frame is painted after the fill because it lies inside the outline and would otherwise be
  // covered.
  FillRegion(painter, RegionFrame(outline, device.frameWidth), ColorToQColor(frame));
}

void DrawBalloon(QImage& image, TBalloonShape shape, const QRect& body, const BalloonPoints& points, int offset,
                 TColor fill, TColor frame) {
  const QRegion outline = BalloonRegion(shape, body, points, offset);
  QPainter painter(&image);
  FillRegion(painter, outline, ColorToQColor(fill));
  FillRegion(painter, RegionFrame(outline), ColorToQColor(frame));
}

// All three images must hold 32-bit pixels, the pattern must not be empty since its size is a
// divisor, and the mask must cover the image. The pattern repeats from the image's top left
// corner.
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
      // Where the mask is white, the OR gives all ones and the background stays as it is. Where it
      // is black, a white pattern pixel keeps the background and a black one turns it black.
      const QRgb shade = (background & patternRow[x % pw]) | maskRow[x];
      const QRgb colour = background & shade & kColourBits;
      // A black dot is made opaque, so that the shadow also shows over transparent pixels. Every
      // other pixel keeps the alpha it had.
      const bool madeBlack = ((patternRow[x % pw] | maskRow[x]) & kColourBits) == 0;
      row[x] = colour | (madeBlack ? 0xFF000000u : background & ~kColourBits);
    }
  }
}

QImage ComposeBalloon(const QImage& background, const BalloonPicture& picture, const QImage& shadowPattern) {
  // Either format has 32 bits a pixel, as ShadeThroughPattern needs; the alpha channel is kept
  // when the background has one.
  QImage image = background.hasAlphaChannel() ? background.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                              : background.convertToFormat(QImage::Format_RGB32);
  const BalloonGeometry g = ComputeBalloonGeometry(image.size(), picture.position, picture.shadowDepth);
  if (picture.shadowDepth > 0) {
    if (picture.shadowStyle == ssSolid) {
      DrawBalloon(image, picture.shape, g.BodyRect, g.Points, picture.shadowDepth, clBlack, clBlack);
    } else {
      ShadeThroughPattern(image, shadowPattern, ShadowMask(image.size(), picture, g));
    }
  }
  // Painted after the shadow, which passes under the body and pointer.
  DrawBalloon(image, picture.shape, g.BodyRect, g.Points, 0, picture.fillColor, picture.borderColor);

  QPainter painter(&image);
  painter.setFont(picture.font.face);
  painter.setPen(ColorToQColor(picture.font.color));
  // The alignment and wrapping flags are those BalloonWindowSize measured with. Changing them in
  // one place only could break the lines differently from the size reserved for them.
  painter.drawText(g.TextRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, picture.caption);
  return image;
}

// The background is in device pixels while `size` is the window's size in window pixels. At scale
// 1 the two are taken to be equal, and the background's own size is used.
QImage ComposeBalloonAtScale(const QImage& background, QSize size, qreal scale, const BalloonPicture& picture,
                             const QImage& shadowPattern) {
  if (scale == 1.0) return ComposeBalloon(background, picture, shadowPattern);
  QImage image = background.hasAlphaChannel() ? background.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                              : background.convertToFormat(QImage::Format_RGB32);
  image.setDevicePixelRatio(1.0);  // the regions below are in device pixels
  const BalloonGeometry g = ComputeBalloonGeometry(size, picture.position, picture.shadowDepth);
  // The layout is worked out in window pixels and only then scaled, so the proportions are those
  // of the unscaled balloon.
  const DeviceBalloon device = ToDevicePixels(g, picture.shadowDepth, kBalloonCornerEllipse, scale);
  if (picture.shadowDepth > 0) {
    if (picture.shadowStyle == ssSolid) {
      DrawDeviceBalloon(image, picture.shape, device, device.shadowOffset, clBlack, clBlack);
    } else {
      // The pattern is enlarged by a whole factor, so its dots grow with the frame's width.
      ShadeThroughPattern(image, ScaledPattern(shadowPattern, device.patternBlock),
                          DeviceShadowMask(image.size(), picture, device));
    }
  }
  DrawDeviceBalloon(image, picture.shape, device, 0, picture.fillColor, picture.borderColor);

  // The caption in window pixels on a canvas of device pixels: the glyphs
  // are rasterised at the device's resolution.
  image.setDevicePixelRatio(scale);
  QPainter painter(&image);
  painter.setFont(picture.font.face);
  painter.setPen(ColorToQColor(picture.font.color));
  painter.drawText(g.TextRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, picture.caption);
  return image;
}
