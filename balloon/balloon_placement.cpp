/*
 * Chooses on which side of the cursor a balloon goes and moves its rectangle there. PlaceBalloon
 * tries the preferred side, flips the vertical and horizontal sides independently where the screen
 * is exceeded, and places again only if a side changed. The helpers rely on the enumeration's
 * values: 2 stands for below and 1 for right.
 */
#include "balloon/balloon_placement.h"

#include "platform/rect_edges.h"

namespace {

bool IsBelow(TBalloonPosition position) { return position / 2 == 1; }
bool IsRight(TBalloonPosition position) { return position % 2 == 1; }

}  // namespace

QRect PlaceAtCursor(const QRect& rect, QPoint cursor, TBalloonPosition position) {
  switch (position) {
    case bpAboveLeft: return rect.translated(cursor.x() - ExclusiveRight(rect), cursor.y() - ExclusiveBottom(rect));
    case bpAboveRight: return rect.translated(cursor.x(), cursor.y() - ExclusiveBottom(rect));
    case bpBelowLeft: return rect.translated(cursor.x() - ExclusiveRight(rect), cursor.y());
    case bpBelowRight: return rect.translated(cursor.x() + 1, cursor.y() + 1);
  }
  return rect;
}

TBalloonPosition PositionOfSides(bool below, bool right) {
  return static_cast<TBalloonPosition>((below ? 2 : 0) + (right ? 1 : 0));
}

BalloonPlacement PlaceBalloon(QSize size, QPoint cursor, TBalloonPosition preferred, QSize screen) {
  const QRect client(QPoint(0, 0), size);
  const QRect wanted = PlaceAtCursor(client, cursor, preferred);

  bool below = IsBelow(preferred);
  if (wanted.y() + size.height() > screen.height()) below = false;
  // Tested last, so the top edge wins when both are exceeded. A balloon 100 high wanted above a
  // cursor at y 50 starts at -50 and goes below; the new place is not tested again.
  if (wanted.y() < 0) below = true;

  bool right = IsRight(preferred);
  if (wanted.x() + size.width() > screen.width()) right = false;
  if (wanted.x() < 0) right = true;

  const TBalloonPosition position = PositionOfSides(below, right);
  if (position == preferred) return {preferred, wanted};
  return {position, PlaceAtCursor(client, cursor, position)};
}
