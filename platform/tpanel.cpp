/*
 * Paints a button-coloured panel with a bevel and places bottom-aligned content inside that bevel.
 */
#include "platform/tpanel.h"

#include <QPainter>

TPanel::TPanel(QWidget* parent, TBevelStyle outerBevel) : QWidget(parent), FOuterBevel(outerBevel) {
  // paintEvent fills the whole rectangle, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Button));
  PaintBevelBox(painter, rect(), FOuterBevel);
}

QRect AlignedBottomInPanel(const QSize& panelSize, int height) {
  const int inner = TPanel::kBevelWidth;
  return QRect(inner, panelSize.height() - inner - height, panelSize.width() - 2 * inner, height);
}
