/*
 * Keeps one application-wide event filter at a time, tracked by a file-level pointer that the
 * constructor and Remove keep in step with installed_. Each event enters at eventFilter, which
 * asks Cancels, which in turn leaves paints to PaintMeetsBalloon.
 */
#include "balloon/balloon_hint_hook.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>

namespace {

BalloonHintHook* installedHook = nullptr;

bool IsMousePress(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick: return true;
    default: return false;
  }
}

}  // namespace

BalloonHintHook::BalloonHintHook(QWidget* balloon, std::function<void()> cancel)
    : balloon_(balloon), cancel_(std::move(cancel)) {
  // The earlier hook is only taken off the application, not deleted; its owner still holds it.
  // Without an application object the new hook stays uninstalled.
  if (installedHook != nullptr) installedHook->Remove();
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return;
  application->installEventFilter(this);
  installed_ = true;
  installedHook = this;
}

BalloonHintHook::~BalloonHintHook() { Remove(); }

BalloonHintHook* BalloonHintHook::Installed() { return installedHook; }

void BalloonHintHook::Remove() {
  if (!installed_) return;
  installed_ = false;
  // Qt allows a filter to be removed while the filters run.
  if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
  // A hook clears the pointer only when it is its own, so a successor's entry survives.
  if (installedHook == this) installedHook = nullptr;
}

bool BalloonHintHook::eventFilter(QObject* watched, QEvent* event) {
  // The QPointer turns null when the balloon widget is destroyed, and events are then ignored.
  if (!installed_ || balloon_ == nullptr) return false;
  // A count rather than a flag, because cancel_ may cause events that enter this filter again
  // before it returns.
  ++filterDepth_;
  if (Cancels(watched, event) && cancel_) cancel_();
  --filterDepth_;
  return false;
}

bool BalloonHintHook::Cancels(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (IsMousePress(type)) return true;
  if (type == QEvent::MouseMove) {
    // Only QWindow objects pass; the same move delivered again to a widget would otherwise count
    // as the second one.
    if (!watched->isWindowType()) return false;
    if (firstMoveSeen_) return true;
    firstMoveSeen_ = true;
    return false;
  }
  if (type == QEvent::Paint) return PaintMeetsBalloon(watched, event);
  return false;
}

bool BalloonHintHook::PaintMeetsBalloon(QObject* watched, QEvent* event) const {
  if (!watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->window() == balloon_) return false;
  const QRect update = static_cast<QPaintEvent*>(event)->rect();
  if (update.isEmpty()) return false;
  // The paint rectangle is in the widget's own coordinates and must be moved to the screen before
  // it is compared with the balloon's frame.
  const QRect onScreen(widget->mapToGlobal(update.topLeft()), update.size());
  return onScreen.intersects(balloon_->frameGeometry());
}
