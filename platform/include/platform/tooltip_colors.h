#pragma once

#include <QColor>

// The system's tooltip colours: on Windows GetSysColor's COLOR_INFOBK and
// COLOR_INFOTEXT, elsewhere the desktop theme's as Qt's palette has them.
struct TooltipColors {
  QColor back;
  QColor text;
};
TooltipColors SystemTooltipColors();
