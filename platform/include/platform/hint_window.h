#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include "platform/tcolor.h"

// The desktop's hint window: a borderless pop-up above every other window
// that shows one hint text, drawn as a plain box in its colour. The hint
// manager creates one of the current hint window class, gives it the
// application's hint colour and calls ActivateHint; hiding it (hide(), whose
// hideEvent a derived window may watch) is how a hint is taken down.
class THintWindow : public QWidget {
  Q_OBJECT

 public:
  // The colour starts light yellow (0x80FFFF) and the font is "MS Sans Serif"
  // at 8 points, or the nearest sans-serif face.
  explicit THintWindow(QWidget* parent = nullptr);

  // Shows `hint` in `rect` (screen coordinates), kept on the primary screen,
  // above every window and without taking the focus.
  virtual void ActivateHint(const QRect& rect, const QString& hint);

  // The rectangle, at the origin, that `hint` needs when no line may be wider
  // than `maxWidth`.
  virtual QRect CalcHintRect(int maxWidth, const QString& hint) const;

  QString Caption() const { return FCaption; }
  // Changes the text; when it differs, CMTextChanged follows.
  void SetCaption(const QString& caption);

  TColor Color() const { return FColor; }
  void SetColor(TColor color);

 protected:
  // The caption has changed: the plain window sizes itself to the text.
  virtual void CMTextChanged();

  void paintEvent(QPaintEvent* event) override;

 private:
  QString FCaption;
  TColor FColor;
};
