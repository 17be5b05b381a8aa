#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

// A ring drawn around whichever control of a window has the keyboard focus,
// in the highlight colour, so that the focus shows on every control, lists
// included, whatever the style draws of it. Made after the window's
// controls, it lies over them; it takes neither the mouse nor the focus. While the focus is in
// another window (a message box, a drop-down's pop-up list) the ring stays on
// the control that will have it back.
class FocusFrame : public QWidget {
  Q_OBJECT

 public:
  explicit FocusFrame(QWidget* window);

  // The control the ring is drawn around, or nullptr.
  QWidget* Control() const { return control_; }

  static constexpr int kGap = 1;    // pixels between the control and the ring
  static constexpr int kWidth = 2;  // the ring's own width

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FocusChanged(QWidget* now);
  void Follow();

  QPointer<QWidget> control_;
};

// The ring's outer rectangle around a control that lies at `control`, `gap`
// pixels away from it and `width` pixels wide.
QRect FocusRingRect(const QRect& control, int gap, int width);
