#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include "balloon/balloon_types.h"

// `rect` moved so that the corner named by `position` comes to the mouse at
// `cursor`, the mouse's hot spot just outside it: above-left by
// (X - right, Y - bottom), above-right by (X, Y - bottom), below-left by
// (X - right, Y), below-right by (X + 1, Y + 1), right and bottom exclusive.
QRect PlaceAtCursor(const QRect& rect, QPoint cursor, TBalloonPosition position);

// The position made of a vertical side (above or below the mouse) and a
// horizontal one (left or right of it).
TBalloonPosition PositionOfSides(bool below, bool right);

struct BalloonPlacement {
  TBalloonPosition position;
  QRect rect;  // the window's rectangle on the screen
};

// Where a balloon window of `size` goes for the mouse at `cursor` on a
// screen of `screen`, preferring `preferred`. Each axis is tested once, on
// the rectangle of the preferred position: running off the bottom takes the
// balloon above, then running off the top takes it below (below wins when
// both hold); running off the right takes it left, then running off the left
// takes it right. A flipped balloon that still does not fit stays where it
// falls.
BalloonPlacement PlaceBalloon(QSize size, QPoint cursor, TBalloonPosition preferred, QSize screen);
