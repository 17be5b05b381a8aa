#pragma once

#include <QWidget>

#include "platform/bevel_paint.h"

// A panel in the button face colour with a one-pixel two-tone bevel on its
// outer edge; its children lie inside the bevel.
class TPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TPanel(QWidget* parent, TBevelStyle outerBevel = TBevelStyle::bsRaised);

  // Width of the bevel, which a child aligned to an edge stays inside of.
  static constexpr int kBevelWidth = 1;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TBevelStyle FOuterBevel;
};

// Where a child `height` pixels high, aligned to the bottom of a panel of
// `panelSize`, lies: the full width and the bottom edge inside the bevel.
QRect AlignedBottomInPanel(const QSize& panelSize, int height);
