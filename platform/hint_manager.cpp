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
    case QEvent::WindowDeactivate:
      return true;
    default:
      return false;
  }
}

}  // namespace

HintWindowClass StandardHintWindowClass() {
  return [] { return std::make_unique<THintWindow>(); };
}

QRect HintRectBelowCursor(const QPoint& cursor, const QSize& size) {
  return QRect(cursor + QPoint(0, kCursorHeight), size);
}

HintManager::HintManager(QObject* parent) : QObject(parent), FHintWindowClass(StandardHintWindowClass()) {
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
  if (showHint == FShowHint) return;
  FShowHint = showHint;
  if (FShowHint) {
    CreateHintWindow();
  } else {
    FreeHintWindow();
  }
}

void HintManager::SetHintColor(TColor color) {
  FHintColor = color;
  if (FHintWindow) FHintWindow->SetColor(color);
}

void HintManager::SetHintWindowClass(HintWindowClass windowClass) {
  FHintWindowClass = windowClass ? std::move(windowClass) : StandardHintWindowClass();
  FreeHintWindow();
  if (FShowHint) CreateHintWindow();
}

void HintManager::CancelHint() {
  const bool wasUp = FHintControl != nullptr || (FHintWindow && FHintWindow->isVisible());
  disconnect(FHintControlGone);
  FHintControl = nullptr;
  if (FHintWindow) FHintWindow->hide();
  if (wasUp) emit hintCancelled();
}

bool HintManager::ShowHintAt(QWidget* widget, const QPoint& globalPos) {
  QWidget* control = EnabledWidgetAt(widget);
  if (!FShowHint || !FHintWindow || control == nullptr || !ShowsHint(control)) {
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
  if (hintControl == FHintControl && FHintWindow->isVisible()) return true;

  FHintControl = hintControl;
  // A control that goes away takes its hint with it.
  disconnect(FHintControlGone);
  FHintControlGone = connect(hintControl, &QObject::destroyed, this, &HintManager::CancelHint);
  const QRect size = FHintWindow->CalcHintRect(PrimaryScreenWidth(), shortHint);
  FHintWindow->ActivateHint(HintRectBelowCursor(globalPos, size.size()), shortHint);
  // A window may decline the hint by cancelling it (a balloon while a mouse
  // button is held): then no hint is up.
  if (FHintControl != hintControl) return false;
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
    const bool handedOn = widget == FRequestHandedTo && globalPos == FRequestPos;
    FRequestHandedTo = widget->isWindow() ? nullptr : widget->parentWidget();
    FRequestPos = globalPos;
    if (!handedOn) ShowHintAt(widget, globalPos);
    return true;  // the request is answered here, never by QToolTip
  }
  if (FHintControl == nullptr) return false;
  if (TakesHintDown(event->type())) {
    CancelHint();
  } else if ((event->type() == QEvent::Leave || event->type() == QEvent::Hide) && watched == FHintControl) {
    CancelHint();
  }
  return false;
}

void HintManager::CreateHintWindow() {
  FHintWindow = FHintWindowClass();
  FHintWindow->SetColor(FHintColor);
  emit hintWindowCreated(FHintWindow.get());
}

void HintManager::FreeHintWindow() {
  CancelHint();
  FHintWindow.reset();
}
