#pragma once

#include <array>

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "balloon/balloon_types.h"
#include "platform/rect_edges.h"

class QFontMetrics;

// The pointer triangle, the tip first.
using BalloonPoints = std::array<QPoint, 3>;

struct BalloonGeometry {
  QRect TextRect;  // BodyRect less 9 pixels on every side; the text goes here
  QRect BodyRect;  // the balloon's body
  BalloonPoints Points;
};

// The window is this much wider than the text, besides the shadow depth.
constexpr int kBalloonExtraWidth = 33;
// And this much higher.
constexpr int kBalloonExtraHeight = 38;
constexpr int kBalloonMinWidth = 59;

// The widest the window may be: EffectiveMaxWidth, or less when the larger
// space beside the mouse (left or right of cursorX) is smaller.
int BalloonWidthLimit(int effectiveMaxWidth, int cursorX, int screenWidth);

// The window's size for `caption` wrapped in `metrics`'s font (words broken
// at spaces, '&' shown as it is) within the width limit, for a shadow of
// `shadowDepth` pixels: 33 + D wider than the text and at least 59 wide,
// 38 + D higher.
QSize BalloonWindowSize(const QFontMetrics& metrics, const QString& caption, int shadowDepth, int widthLimit);

// Body, text rectangle and pointer of a window of `client` size whose tip
// sits at the corner named by `position`, with a shadow of `shadowDepth`.
BalloonGeometry ComputeBalloonGeometry(QSize client, TBalloonPosition position, int shadowDepth);
