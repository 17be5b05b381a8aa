#pragma once

#include <QPushButton>

class QShortcut;

// A push button as the desktop has them: Enter and Space click it while it
// has the focus, it is never a default button, and a cancel button is
// clicked by Escape anywhere in its window. A disabled button reacts to
// nothing, its Alt key and Escape included. Escape with a drop-down list
// open closes only that list.
class TButton : public QPushButton {
  Q_OBJECT

 public:
  TButton(const QString& caption, QWidget* parent);

  bool Cancel() const { return FCancel != nullptr; }
  void SetCancel(bool cancel);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ClickIfEnabled();

  QShortcut* FCancel = nullptr;
};
