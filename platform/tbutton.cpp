#include "platform/tbutton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

TButton::TButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  setAutoDefault(false);
  setDefault(false);
}

void TButton::SetCancel(bool cancel) {
  if (cancel == Cancel()) return;
  if (!cancel) {
    delete FCancel;
    FCancel = nullptr;
    qApp->removeEventFilter(this);
    return;
  }
  qApp->installEventFilter(this);
  FCancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  FCancel->setContext(Qt::WindowShortcut);
  connect(FCancel, &QShortcut::activated, this, &TButton::ClickIfEnabled);
}

void TButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
    ClickIfEnabled();
    return;
  }
  QPushButton::keyPressEvent(event);
}

bool TButton::eventFilter(QObject* watched, QEvent* event) {
  // Escape belongs first to an open drop-down list, which it only closes.
  // The list closes itself as early as the shortcut's override, before the
  // shortcut would run: claimed here, the key goes to the list alone.
  if (event->type() == QEvent::ShortcutOverride && QApplication::activePopupWidget() != nullptr &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    event->accept();
  }
  return QPushButton::eventFilter(watched, event);
}

void TButton::ClickIfEnabled() {
  if (isEnabled() && isVisible()) click();
}
