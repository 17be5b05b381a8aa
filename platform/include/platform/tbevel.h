#pragma once

#include <QWidget>

#include "platform/bevel_paint.h"

// A box drawn as a two-tone bevel around the control's area. It paints only
// its lines: what lies inside shows through, and controls made after it
// paint over it.
class TBevel : public QWidget {
  Q_OBJECT

 public:
  explicit TBevel(QWidget* parent, TBevelStyle style = TBevelStyle::bsLowered);

  TBevelStyle Style() const { return FStyle; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TBevelStyle FStyle;
};
