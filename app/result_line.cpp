/*
 * Shortens a line to a pixel width, cutting the middle of its leading name first and the end of
 * the text only when that cannot make it fit.
 */
#include "app/result_line.h"

QString FittedResultLine(const QString& line, const QString& name, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(line) <= width) return line;
  const QString ellipsis(QChar(0x2026));
  const QString rest = name.isEmpty() || !line.startsWith(name) ? line : line.mid(name.size());
  // The sizes differ only when a non-empty name was taken off the front.
  if (rest.size() != line.size()) {
    const int room = width - metrics.horizontalAdvance(rest);
    if (room >= metrics.horizontalAdvance(ellipsis)) {
      const QString shortName = metrics.elidedText(name, Qt::ElideMiddle, room);
      if (!shortName.isEmpty() && metrics.horizontalAdvance(shortName + rest) <= width) return shortName + rest;
    }
    return ellipsis + metrics.elidedText(rest, Qt::ElideRight, width - metrics.horizontalAdvance(ellipsis));
  }
  return metrics.elidedText(line, Qt::ElideRight, width);
}
