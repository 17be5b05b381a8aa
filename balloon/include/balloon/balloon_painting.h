#pragma once

#include <QImage>
#include <QString>

#include "balloon/balloon_geometry.h"

// Everything a balloon's picture depends on, gathered by the window.
struct BalloonPicture {
  TBalloonShape shape = bsRoundRect;
  TBalloonShadowStyle shadowStyle = ssShaded;
  int shadowDepth = 0;
  TBalloonPosition position = bpAboveLeft;
  TColor fillColor = clWhite;
  TColor borderColor = clBlack;
  TBalloonFont font;
  QString caption;
};

// Fills the balloon outline (moved by `offset`) in `fill` and gives it a
// one-pixel border in `frame`. System colours come from the application's
// palette.
void DrawBalloon(QImage& image, TBalloonShape shape, const QRect& body, const BalloonPoints& points, int offset,
                 TColor fill, TColor frame);
// The same in device pixels: the outline `device` gives, its frame as thick
// as one window pixel.
void DrawDeviceBalloon(QImage& image, TBalloonShape shape, const struct DeviceBalloon& device, int offset, TColor fill,
                       TColor frame);

// Darkens `image` through `pattern` (tiled from the image's origin) where
// `mask` is black: image AND ((image AND pattern) OR mask), on the colour
// bits. A pixel that this turns black is made opaque, so the shadow also
// shows over transparent pixels.
void ShadeThroughPattern(QImage& image, const QImage& pattern, const QImage& mask);

// The whole window's picture over `background` (the window's size): the
// shadow when the depth is above 0, the balloon, the caption in its text
// rectangle. `shadowPattern` is the shaded shadow's checkerboard.
QImage ComposeBalloon(const QImage& background, const BalloonPicture& picture, const QImage& shadowPattern);

// The same picture for a window of `size` drawn at `scale` device pixels to
// each of its own: `background` and the result are in device pixels
// (DeviceSize), the result carrying `scale` as its device pixel ratio. The
// outline, frame, shadow and pattern are made at that resolution and the
// caption is drawn at it, so that nothing is enlarged afterwards.
QImage ComposeBalloonAtScale(const QImage& background, QSize size, qreal scale, const BalloonPicture& picture,
                             const QImage& shadowPattern);
