/*
 * Paints a bevel box over the whole widget and lets mouse events through to what lies beneath.
 */
#include "platform/tbevel.h"

#include <QPainter>

TBevel::TBevel(QWidget* parent, TBevelStyle style) : QWidget(parent), FStyle(style) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintBevelBox(painter, rect(), FStyle, palette().color(backgroundRole()));
}
