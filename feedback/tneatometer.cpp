/*
 * Adds bevel, bitmap, direction and style settings to the base meter and draws the whole control.
 * A changed setting calls Repaint, whose paint event reaches Paint through the base class. Paint
 * gathers the settings with PaintState, has ComposeMeter build an image from them and draws that
 * image. The meter also listens to its bitmap, so a change there repaints too.
 */
#include "feedback/tneatometer.h"

#include <algorithm>

#include <QPainter>

TNeatoMeter::TNeatoMeter(QWidget* parent) : TMeterBase(parent), FBitmap(std::make_unique<TMeterBitmap>()) {
  // Every pixel is painted, so Qt neither erases the background under the
  // meter nor needs the parent drawn first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  FBitmap->OnChange = [this] { BitmapChanged(); };
  resize(180, 25);
}

// The callback captured this; clearing it first keeps the bitmap from calling into a meter that is
// being destroyed.
TNeatoMeter::~TNeatoMeter() { FBitmap->OnChange = nullptr; }

void TNeatoMeter::SetBevelDepth(TBevelDepth value) {
  // Clamped before the comparison, so repeating an out-of-range depth does not repaint.
  value = std::clamp<TBevelDepth>(value, 0, kMaxBevelDepth);
  if (value == FBevelDepth) return;
  FBevelDepth = value;
  Repaint();
}

void TNeatoMeter::SetBevelType(TBevelType value) {
  if (value == FBevelType) return;
  FBevelType = value;
  Repaint();
}

void TNeatoMeter::SetBitmap(const TMeterBitmap* value) {
  // Assigning the meter its own bitmap changes nothing; a null value empties the picture through
  // Assign.
  if (value == FBitmap.get()) return;
  FBitmap->Assign(value);  // its change notification repaints
  Repaint();
}

void TNeatoMeter::SetBitmapDrawStyle(TBitmapDrawStyle value) {
  if (value == FBitmapDrawStyle) return;
  FBitmapDrawStyle = value;
  Repaint();
}

void TNeatoMeter::SetDirection(TMeterDirection value) {
  if (value == FDirection) return;
  FDirection = value;
  Repaint();
}

void TNeatoMeter::SetStyle(TMeterStyle value) {
  if (value == FStyle) return;
  FStyle = value;
  Repaint();
}

void TNeatoMeter::SetUseFontColor(bool value) {
  if (value == FUseFontColor) return;
  FUseFontColor = value;
  Repaint();
}

void TNeatoMeter::BitmapChanged() { Repaint(); }

// Copies into one value all that ComposeMeter is given; a new setting affects the drawing only
// once it is copied here.
TMeterPaintState TNeatoMeter::PaintState() const {
  TMeterPaintState state;
  state.width = width();
  state.height = height();
  state.borderStyle = BorderStyle();
  state.bevelDepth = FBevelDepth;
  state.bevelType = FBevelType;
  state.completed = Completed();
  state.total = Total();
  state.percent = Percent();
  state.showPercent = ShowPercent();
  state.caption = Caption();
  state.direction = FDirection;
  state.style = FStyle;
  state.useFontColor = FUseFontColor;
  if (!FBitmap->Empty()) state.picture = FBitmap->Image();
  state.bitmapDrawStyle = FBitmapDrawStyle;
  // The off-screen image has no resolution of the screen's, so the font goes
  // to it in pixels.
  state.font = font();
  // A font already sized in pixels reports -1 points and is left as it is. At 96 dots per inch, 9
  // points become 9 * 96 / 72 = 12 pixels.
  if (state.font.pointSizeF() > 0) {
    state.font.setPixelSize(qRound(state.font.pointSizeF() * logicalDpiY() / 72.0));
  }
  const QPalette& colours = palette();
  state.fontColor = colours.color(QPalette::WindowText);
  state.backColor = ColorToQColor(BackColor(), colours);
  state.foreColor = ColorToQColor(ForeColor(), colours);
  state.frameColor = ColorToQColor(clWindowFrame, colours);
  state.shadowColor = ColorToQColor(clBtnShadow, colours);
  state.highlightColor = ColorToQColor(clBtnHighlight, colours);
  state.scale = devicePixelRatioF();
  return state;
}

void TNeatoMeter::Paint() {
  const QImage composed = ComposeMeter(PaintState());
  if (composed.isNull()) return;
  QPainter painter(this);
  // An image in device pixels carries its ratio and covers the control.
  painter.drawImage(QPointF(0, 0), composed);
}
