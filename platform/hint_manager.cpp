#include "platform/hint_manager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHelpEvent>

#include "platform/hint_text.h"
#include "platform/screen.h"

namespace {

// Below the mouse pointer's picture, as the desktop places a hint.
constexpr int kCursorHeight = 20;

HintManager* instance = nullptr;

// The widget that takes the mouse at `widget`: disabled widgets let it pass
// to their parent.
QWidget* EnabledWidgetAt(QWidget* widget) {
  while (widget != nullptr && !widget->isEnabled() && !widget->isWindow()) widget = widget->parentWidget();
  return widget;
}

bool TakesHintDown(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::WindowDeactivate: return true;
    default: return false;
  }
}

}  // namespace

HintWindowClass StandardHintWindowClass() {
  return [] { return std::make_unique<THintWindow>(); };
}

QRect HintRectBelowCursor(const QPoint& cursor, const QSize& size) {
  return QRect(cursor + QPoint(0, kCursorHeight), size);
}

HintManager::HintManager(QObject* parent) : QObject(parent), hintWindowClass_(StandardHintWindowClass()) {
  instance = this;
  QCoreApplication::instance()->installEventFilter(this);
  SetShowHint(true);
}

HintManager::~HintManager() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(this);
  FreeHintWindow();
  if (instance == this) instance = nullptr;
}

HintManager* HintManager::Instance() { return instance; }

void HintManager::SetShowHint(bool showHint) {
  if (showHint == showHint_) return;
  showHint_ = showHint;
  if (showHint_) {
    CreateHintWindow();
  } else {
    FreeHintWindow();
  }
}

void HintManager::SetHintColor(TColor color) {
  hintColor_ = color;
  if (hintWindow_) hintWindow_->SetColor(color);
}

void HintManager::SetHintWindowClass(HintWindowClass windowClass) {
  hintWindowClass_ = windowClass ? std::move(windowClass) : StandardHintWindowClass();
  FreeHintWindow();
  if (showHint_) CreateHintWindow();
}

void HintManager::CancelHint() {
  const bool wasUp = hintControl_ != nullptr || (hintWindow_ && hintWindow_->isVisible());
  disconnect(hintControlGone_);
  hintControl_ = nullptr;
  if (hintWindow_) hintWindow_->hide();
  if (wasUp) emit hintCancelled();
}

bool HintManager::ShowHintAt(QWidget* widget, const QPoint& globalPos) {
  QWidget* control = EnabledWidgetAt(widget);
  if (!showHint_ || !hintWindow_ || control == nullptr || !ShowsHint(control)) {
    CancelHint();
    return false;
  }
  const QString shortHint = GetShortHint(EffectiveHint(control));
  if (shortHint.isEmpty()) {
    CancelHint();
    return false;
  }
  // The control is the one whose own switch decided: the list box rather
  // than its viewport or scroll bar.
  QWidget* owner = HintSwitchOwner(control);
  QWidget* hintControl = owner != nullptr && !owner->isWindow() ? owner : control;
  if (hintControl == hintControl_ && hintWindow_->isVisible()) return true;

  hintControl_ = hintControl;
  // A control that goes away takes its hint with it.
  disconnect(hintControlGone_);
  hintControlGone_ = connect(hintControl, &QObject::destroyed, this, &HintManager::CancelHint);
  const QRect size = hintWindow_->CalcHintRect(PrimaryScreenWidth(), shortHint);
  hintWindow_->ActivateHint(HintRectBelowCursor(globalPos, size.size()), shortHint);
  // A window may decline the hint by cancelling it (a balloon while a mouse
  // button is held): then no hint is up.
  if (hintControl_ != hintControl) return false;
  emit hintShown(hintControl, shortHint);
  return true;
}

bool HintManager::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    // The request is left unaccepted, so that Qt waits its full resting
    // delay before every hint: a hint taken down while the mouse is still on
    // its control comes back when the mouse rests again, not at its next
    // twitch. Qt then hands copies of it up to the window; only the first
    // delivery is answered.
    event->ignore();
    if (!watched->isWidgetType()) return true;
    auto* widget = static_cast<QWidget*>(watched);
    const QPoint globalPos = static_cast<QHelpEvent*>(event)->globalPos();
    const bool handedOn = widget == requestHandedTo_ && globalPos == requestPos_;
    requestHandedTo_ = widget->isWindow() ? nullptr : widget->parentWidget();
    requestPos_ = globalPos;
    if (!handedOn) ShowHintAt(widget, globalPos);
    return true;  // the request is answered here, never by QToolTip
  }
  if (hintControl_ == nullptr) return false;
  if (TakesHintDown(event->type())) {
    CancelHint();
  } else if ((event->type() == QEvent::Leave || event->type() == QEvent::Hide) && watched == hintControl_) {
    CancelHint();
  }
  return false;
}

void HintManager::CreateHintWindow() {
  hintWindow_ = hintWindowClass_();
  hintWindow_->SetColor(hintColor_);
  emit hintWindowCreated(hintWindow_.get());
}

void HintManager::FreeHintWindow() {
  CancelHint();
  hintWindow_.reset();
}
