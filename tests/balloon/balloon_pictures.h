#pragma once

#include <QRgb>
#include <QSize>

#include "balloon/balloon_painting.h"

// The window and colours that the painting tests compose a balloon with: a
// fill and a border that no background pixel shares.
namespace balloon_pictures {

inline constexpr QSize kWindow(120, 80);
inline constexpr TColor kFill = 8454143;  // light yellow
inline constexpr TColor kBorder = clBlue;

inline QRgb Rgb(TColor color) { return ColorToQColor(color).rgb(); }

// A balloon in kFill and kBorder.
inline BalloonPicture Picture(TBalloonPosition position, int depth, TBalloonShadowStyle style,
                              TBalloonShape shape = bsRoundRect) {
  BalloonPicture picture;
  picture.position = position;
  picture.shadowDepth = depth;
  picture.shadowStyle = style;
  picture.shape = shape;
  picture.fillColor = kFill;
  picture.borderColor = kBorder;
  return picture;
}

}  // namespace balloon_pictures
