#include "platform/tbutton.h"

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
    return;
  }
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

void TButton::ClickIfEnabled() {
  if (isEnabled() && isVisible()) click();
}
