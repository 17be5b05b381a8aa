/*
 * Draws a ring around the control that has the keyboard focus, as a child widget laid over the
 * window's controls. The application's focus signal chooses the control, and an event filter on it
 * reports when it moves, resizes, appears or disappears. Both paths end in Follow, which places
 * and masks the ring or hides it.
 */
#include "platform/focus_frame.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QRegion>

QRect FocusRingRect(const QRect& control, int gap, int width) {
  const int out = gap + width;
  // With a gap of 1 and a width of 2, a 10 by 10 control gets a 16 by 16 ring, 3 pixels out on
  // each side.
  return control.adjusted(-out, -out, out, out);
}

FocusFrame::FocusFrame(QWidget* window) : QWidget(window) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  hide();
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

void FocusFrame::FocusChanged(QWidget* now) {
  // Focus elsewhere than among this window's controls leaves the ring as it is.
  if (now == nullptr || now == parentWidget() || now->window() != parentWidget()->window() ||
      !parentWidget()->isAncestorOf(now)) {
    return;
  }
  // The filter moves along with the focus, so the control left behind no longer moves the ring.
  if (control_ != nullptr) control_->removeEventFilter(this);
  control_ = now;
  control_->installEventFilter(this);
  Follow();
}

void FocusFrame::Follow() {
  if (control_ == nullptr || !control_->isVisible()) {
    hide();
    return;
  }
  // The control may be nested several widgets deep, while the ring's geometry is in its parent's
  // coordinates.
  const QRect control(control_->mapTo(parentWidget(), QPoint(0, 0)), control_->size());
  const QRect ring = FocusRingRect(control, kGap, kWidth);
  setGeometry(ring);
  // Only the ring itself covers the controls: the inside stays theirs.
  const QRect outer(QPoint(0, 0), ring.size());
  setMask(QRegion(outer).subtracted(QRegion(outer.adjusted(kWidth, kWidth, -kWidth, -kWidth))));
  show();
  update();
}

bool FocusFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == control_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide: Follow(); break;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void FocusFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The whole rectangle is filled because the mask cuts out the inside; the active colour is used
  // even in an inactive window.
  painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Highlight));
}
