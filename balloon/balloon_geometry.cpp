/*
 * Sizes a balloon window around its caption, then divides such a window into body, text rectangle
 * and pointer. The two halves must agree: the 33 pixels of extra width are the 15 beside the body
 * plus 9 on each side of the text, so a changed margin has to be changed in both.
 */
#include "balloon/balloon_geometry.h"

#include <algorithm>

#include <QFontMetrics>

int BalloonWidthLimit(int effectiveMaxWidth, int cursorX, int screenWidth) {
  // With the cursor at 300 on a screen 1000 wide, the larger side is 700, so a maximum of 800 is
  // cut to 700.
  const int room = std::max(cursorX, screenWidth - cursorX);
  return std::min(effectiveMaxWidth, room);
}

QSize BalloonWindowSize(const QFontMetrics& metrics, const QString& caption, int shadowDepth, int widthLimit) {
  const int extra = shadowDepth + kBalloonExtraWidth;
  // A limit narrower than the margins breaks the text at every space.
  const int wrapWidth = std::max(0, widthLimit - extra);
  const QRect measured = metrics.boundingRect(QRect(0, 0, wrapWidth, 0),
                                              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, caption);
  const int width = std::max(measured.x() + measured.width() + extra, kBalloonMinWidth);
  const int height = measured.y() + measured.height() + shadowDepth + kBalloonExtraHeight;
  return QSize(width, height);
}

BalloonGeometry ComputeBalloonGeometry(QSize client, TBalloonPosition position, int shadowDepth) {
  const int w = client.width();
  const int h = client.height();
  const int d = shadowDepth;
  BalloonGeometry g;
  // For a 200 x 100 window with depth 5, the body's edges are 180 and 76. With bpAboveLeft the tip
  // is at (195, 95) and the base at y 75, just inside the body, so that the two shapes join.
  g.BodyRect = RectLTRB(0, 0, w - d - 15, h - d - 19);
  switch (position) {
    case bpAboveLeft:
      g.Points = {QPoint(w - d, h - d), QPoint(w - d - 21, h - d - 20), QPoint(w - d - 41, h - d - 20)};
      break;
    case bpAboveRight:
      g.BodyRect.translate(15, 0);
      g.Points = {QPoint(0, h - d), QPoint(21, h - d - 20), QPoint(41, h - d - 20)};
      break;
    case bpBelowLeft:
      g.BodyRect.translate(0, 19);
      g.Points = {QPoint(w - d, 0), QPoint(w - d - 21, 19), QPoint(w - d - 41, 19)};
      break;
    case bpBelowRight:
      g.BodyRect.translate(15, 19);
      g.Points = {QPoint(0, 0), QPoint(21, 19), QPoint(41, 19)};
      break;
  }
  g.TextRect = g.BodyRect.adjusted(9, 9, -9, -9);
  return g;
}
