/*
 * Holds a meter's colours, border, caption and progress, and repaints at once when a setter alters
 * what is drawn. Progress is kept both as an amount out of a total and as a percentage. SetPercent
 * derives the amount from the percentage, while SetCompleted and SetTotal go through
 * StoreCompleted and UpdatePercent to derive the percentage from the amount.
 */
#include "feedback/tmeterbase.h"

#include <QEvent>

#include "feedback/meter_accessible.h"
#include "feedback/meter_geometry.h"

TMeterBase::TMeterBase(QWidget* parent) : QWidget(parent) { InstallMeterAccessibility(); }

void TMeterBase::SetBackColor(TColor value) {
  if (value == FBackColor) return;
  FBackColor = value;
  Repaint();
}

void TMeterBase::SetBorderStyle(TBorderStyle value) {
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  Repaint();
}

void TMeterBase::SetCaption(const QString& value) {
  // Cut before the comparison, so texts that differ only past the limit cause no repaint.
  const QString text = value.left(kMaxCaptionLength);
  if (text == FCaption) return;
  FCaption = text;
  Repaint();
}

void TMeterBase::SetCompleted(int32_t value) {
  if (value == FCompleted) return;
  StoreCompleted(value);
}

void TMeterBase::SetForeColor(TColor value) {
  if (value == FForeColor) return;
  FForeColor = value;
  Repaint();
}

void TMeterBase::SetPercent(int16_t value) {
  if (value == FPercent) return;
  const int16_t previous = FPercent;
  FPercent = value > 100 ? int16_t{100} : value;
  FCompleted = CompletedOfPercent(FPercent, FTotal);
  Repaint();
  NotifyMeterValue(this, previous);
}

void TMeterBase::SetShowPercent(bool value) {
  if (value == FShowPercent) return;
  FShowPercent = value;
  Repaint();
}

void TMeterBase::SetTotal(int32_t value) {
  if (value == FTotal) return;
  // A total of 0 is stored as 1, so PercentOf gets no zero total from here.
  FTotal = value == 0 ? 1 : value;
  // Caps the amount again: 80 of 100 becomes 50 when the total drops to 50.
  StoreCompleted(FCompleted);
}

void TMeterBase::StoreCompleted(int32_t value) {
  FCompleted = value < FTotal ? value : FTotal;
  UpdatePercent();
}

void TMeterBase::UpdatePercent() {
  const int16_t previous = FPercent;
  FPercent = PercentOf(FCompleted, FTotal);
  // A new amount with the same percentage is kept without repainting or notifying.
  if (FPercent == previous) return;
  Repaint();
  NotifyMeterValue(this, previous);
}

void TMeterBase::Repaint() {
  // Qt paints nothing for a hidden widget or one inside a hidden window.
  if (isVisible()) repaint();
}

void TMeterBase::paintEvent(QPaintEvent*) {
  ++FPaintCount;
  Paint();
}

void TMeterBase::changeEvent(QEvent* event) {
  // A new font is drawn with the next paint; it does not force one now.
  if (event->type() == QEvent::FontChange) update();
  QWidget::changeEvent(event);
}
