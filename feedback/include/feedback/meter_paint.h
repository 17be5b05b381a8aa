#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include "feedback/meter_geometry.h"
#include "feedback/meter_types.h"

// Everything a paint of the meter reads, gathered from the control once per
// paint; colours are already resolved to RGB.
struct TMeterPaintState {
  int width = 0;
  int height = 0;
  TBorderStyle borderStyle = bsNone;
  TBevelDepth bevelDepth = 1;
  TBevelType bevelType = btInset;
  int32_t completed = 50;
  int32_t total = 100;
  int16_t percent = 50;
  bool showPercent = true;
  QString caption;
  TMeterDirection direction = mdLeftToRight;
  TMeterStyle style = msStandard;
  bool useFontColor = false;
  QImage picture;  // null: the bar is drawn in colours
  TBitmapDrawStyle bitmapDrawStyle = dsStretch;
  QFont font;
  QColor fontColor = Qt::black;
  QColor backColor = Qt::white;
  QColor foreColor = Qt::blue;
  QColor frameColor = Qt::black;      // window frame
  QColor shadowColor = Qt::darkGray;  // button shadow
  QColor highlightColor = Qt::white;  // button highlight
  // Device pixels to each of the control's pixels on its screen. The image
  // is then made in device pixels: each frame and bevel line as thick as one
  // control pixel, the text rasterised at the device's resolution.
  qreal scale = 1.0;
};

// The whole control composed off screen: border, bevel rings, bar and text.
// Every pixel of the image is set, whatever the control's size. At a scale
// other than 1 the image is in device pixels and carries the scale as its
// device pixel ratio.
QImage ComposeMeter(const TMeterPaintState& state);

// The state in device pixels, at a scale of 1: size, bevel depth, font and
// tiled picture multiplied by the state's scale.
TMeterPaintState AtDeviceScale(const TMeterPaintState& state);
// How many device pixels one control pixel's line takes at `scale`.
int DeviceLineWidth(qreal scale);

// Outlines `r` in the frame colour, leaving its inside untouched, then shrinks
// `r` by one pixel on each side.
void DrawBorder(QImage& canvas, QRect& r, const QColor& frame);

// Draws `depth` one-pixel rings inwards from `r`'s edge, shrinking `r` after
// each: btInset has its bottom and right edges in the highlight and its top and
// left edges in the shadow, any other type the reverse. Rings stop when `r`
// has nothing left to draw on.
void DrawBevel(QImage& canvas, QRect& r, TBevelDepth depth, TBevelType type, const QColor& highlight,
               const QColor& shadow);

// The bar and its text inside `r` (which is left as it is); the text is placed
// from the whole control's size.
void DrawBar(QImage& canvas, const QRect& r, const TMeterPaintState& state);

// Repeats `picture` over `r` from its top-left corner, the last column and row
// cut at `r`'s edges. An empty picture draws nothing.
void TileDraw(QImage& canvas, const QImage& picture, const QRect& r);
