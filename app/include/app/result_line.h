#pragma once

#include <QFontMetrics>
#include <QString>

// The bottom panel's line fitted to `width`: a line that fits is shown whole;
// a longer one that starts with the table's `name` is shortened in the name
// alone, in its middle, so that the counts after it stay whole; only when
// the counts alone are too wide does their end go too.
QString FittedResultLine(const QString& line, const QString& name, const QFontMetrics& metrics, int width);
