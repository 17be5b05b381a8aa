#include "feedback/meter_paint.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QPainter>
#include <QPoint>
#include <QRect>

namespace {

// One pixel, dropped when it falls outside the canvas.
void PutPixel(QImage& canvas, int x, int y, QRgb rgb) {
  if (x < 0 || y < 0 || x >= canvas.width() || y >= canvas.height()) return;
  reinterpret_cast<QRgb*>(canvas.scanLine(y))[x] = rgb;
}

// A horizontal or vertical line from `from` towards `to`, leaving out its end
// point, as the desktop's line drawing does. Returns `to`, the new pen position.
QPoint LineTo(QImage& canvas, QPoint from, QPoint to, const QColor& color) {
  const QRgb rgb = color.rgb();
  const int dx = (to.x() > from.x()) - (to.x() < from.x());
  const int dy = (to.y() > from.y()) - (to.y() < from.y());
  for (QPoint p = from; p != to; p += QPoint(dx, dy)) PutPixel(canvas, p.x(), p.y(), rgb);
  return to;
}

// Fills `r` with one colour; used before any painter is open on the canvas.
void FillRect(QImage& canvas, const QRect& r, const QColor& color) {
  const QRect area = r.intersected(canvas.rect());
  const QRgb rgb = color.rgb();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
    std::fill(line + area.left(), line + area.right() + 1, rgb);
  }
}

// Inverts every pixel of `r` (an XOR with white), the alpha byte left opaque.
void InvertRect(QImage& canvas, const QRect& r) {
  const QRect area = r.intersected(canvas.rect());
  for (int y = area.top(); y <= area.bottom(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) line[x] ^= 0x00FFFFFFu;
  }
}

// The text centred on `origin.x()` with its top at `origin.y()`, clipped to
// `clip`, without background.
void DrawClippedText(QPainter& painter, const QString& text, QPoint origin, const QRect& clip, const QColor& color) {
  if (text.isEmpty() || clip.isEmpty()) return;
  const QFontMetrics metrics(painter.font(), painter.device());
  painter.save();
  painter.setClipRect(clip);
  painter.setPen(color);
  const int left = origin.x() - metrics.horizontalAdvance(text) / 2;
  painter.drawText(QPoint(left, origin.y() + metrics.ascent()), text);
  painter.restore();
}

// The picture in the filled part (or over the whole bar for dsTileInvert), the
// rest in the back colour or inverted.
void DrawPicture(QImage& canvas, const QRect& r, const TBarParts& parts, const TMeterPaintState& state) {
  switch (state.bitmapDrawStyle) {
    case dsTile:
      TileDraw(canvas, state.picture, parts.filled);
      FillRect(canvas, parts.empty, state.backColor);
      break;
    case dsTileInvert:
      TileDraw(canvas, state.picture, r);
      InvertRect(canvas, parts.empty);
      break;
    case dsStretch:
    default:
      if (!parts.filled.isEmpty()) {
        QPainter painter(&canvas);
        painter.drawImage(parts.filled, state.picture);
      }
      FillRect(canvas, parts.empty, state.backColor);
      break;
  }
}

}  // namespace

void DrawBorder(QImage& canvas, QRect& r, const QColor& frame) {
  if (!r.isEmpty()) {
    QPoint pen(r.left(), r.top());
    pen = LineTo(canvas, pen, QPoint(r.right(), r.top()), frame);
    pen = LineTo(canvas, pen, QPoint(r.right(), r.bottom()), frame);
    pen = LineTo(canvas, pen, QPoint(r.left(), r.bottom()), frame);
    LineTo(canvas, pen, QPoint(r.left(), r.top()), frame);
    // Each line leaves out its end point, so a one-pixel rectangle gets none.
    if (r.width() == 1 && r.height() == 1) PutPixel(canvas, r.left(), r.top(), frame.rgb());
  }
  r = ShrunkByOne(r);
}

void DrawBevel(QImage& canvas, QRect& r, TBevelDepth depth, TBevelType type, const QColor& highlight,
               const QColor& shadow) {
  const QColor& first = type == btInset ? highlight : shadow;
  const QColor& second = type == btInset ? shadow : highlight;
  for (int ring = 0; ring < depth && !r.isEmpty(); ++ring) {
    QPoint pen(r.left(), r.bottom());
    pen = LineTo(canvas, pen, QPoint(r.right(), r.bottom()), first);
    pen = LineTo(canvas, pen, QPoint(r.right(), r.top()), first);
    pen = LineTo(canvas, pen, QPoint(r.left(), r.top()), second);
    LineTo(canvas, pen, QPoint(r.left(), r.bottom()), second);
    r = ShrunkByOne(r);
  }
}

void DrawBar(QImage& canvas, const QRect& r, const TMeterPaintState& state) {
  const QString text = MeterText(state.caption, state.showPercent, state.percent);
  const int a = BarLength(state.completed, state.total, r.width());
  const int b = BarLength(state.completed, state.total, r.height());
  const TBarParts parts = SplitBar(r, state.direction, a, b);

  QFont font = state.font;
  // Two-colour text must change colour exactly at the bar's edge, so glyphs
  // are drawn without blending into the background.
  font.setStyleStrategy(QFont::NoAntialias);
  if (state.style != msStandard) return;

  const QFontMetrics metrics(font, &canvas);
  const QPoint origin(state.width / 2, (state.height - metrics.height()) / 2);

  // The filled and empty parts never overlap and each text pass is clipped
  // to its own part, so both parts can be filled before the text is drawn.
  if (state.picture.isNull()) {
    const bool emptyShown = state.percent < 100;
    FillRect(canvas, parts.filled, state.foreColor);
    if (emptyShown) FillRect(canvas, parts.empty, state.backColor);
    QPainter painter(&canvas);
    painter.setFont(font);
    DrawClippedText(painter, text, origin, parts.filled, state.useFontColor ? state.fontColor : state.backColor);
    if (emptyShown) {
      DrawClippedText(painter, text, origin, parts.empty, state.useFontColor ? state.fontColor : state.foreColor);
    }
    return;
  }
  DrawPicture(canvas, r, parts, state);
  QPainter painter(&canvas);
  painter.setFont(font);
  DrawClippedText(painter, text, origin, r, state.fontColor);
}

void TileDraw(QImage& canvas, const QImage& picture, const QRect& r) {
  const TTileGrid grid = TileGrid(r.width(), r.height(), picture.width(), picture.height());
  if (grid.columns == 0 || r.isEmpty()) return;
  QPainter painter(&canvas);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  for (int row = 0; row < grid.rows; ++row) {
    const int height = row == grid.rows - 1 ? grid.lastHeight : picture.height();
    for (int column = 0; column < grid.columns; ++column) {
      const int width = column == grid.columns - 1 ? grid.lastWidth : picture.width();
      const QPoint corner(r.left() + column * picture.width(), r.top() + row * picture.height());
      painter.drawImage(corner, picture, QRect(0, 0, width, height));
    }
  }
}

QImage ComposeMeter(const TMeterPaintState& given) {
  const TMeterPaintState state = AtDeviceScale(given);
  if (state.width <= 0 || state.height <= 0) return {};
  QImage canvas(state.width, state.height, QImage::Format_RGB32);
  // Pixels that a control too small for its frame and bevel leaves undrawn
  // show the back colour rather than whatever the memory held.
  canvas.fill(state.backColor);
  QRect r(0, 0, state.width, state.height);
  if (state.borderStyle == bsSingle) {
    for (int line = 0; line < DeviceLineWidth(given.scale); ++line) DrawBorder(canvas, r, state.frameColor);
  }
  if (state.bevelDepth > 0 && state.bevelType != btNone) {
    DrawBevel(canvas, r, state.bevelDepth, state.bevelType, state.highlightColor, state.shadowColor);
  }
  DrawBar(canvas, r, state);
  if (given.scale != 1.0) canvas.setDevicePixelRatio(given.scale);
  return canvas;
}

int DeviceLineWidth(qreal scale) { return std::max(1, static_cast<int>(std::lround(scale))); }

TMeterPaintState AtDeviceScale(const TMeterPaintState& state) {
  if (state.scale == 1.0) return state;
  TMeterPaintState device = state;
  auto pixels = [&](int length) { return static_cast<int>(std::lround(length * state.scale)); };
  device.width = pixels(state.width);
  device.height = pixels(state.height);
  device.bevelDepth = static_cast<TBevelDepth>(pixels(state.bevelDepth));
  if (state.font.pixelSize() > 0) {
    device.font.setPixelSize(std::max(1, pixels(state.font.pixelSize())));
  } else if (state.font.pointSizeF() > 0) {
    device.font.setPointSizeF(state.font.pointSizeF() * state.scale);
  }
  if (!state.picture.isNull() && state.bitmapDrawStyle != dsStretch) {
    const int block = DeviceLineWidth(state.scale);
    device.picture = state.picture.scaled(state.picture.size() * block, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  }
  device.scale = 1.0;
  return device;
}
