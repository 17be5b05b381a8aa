/*
 * Asks Windows for the tooltip background and text colours and converts each COLORREF to a QColor.
 */
#include <windows.h>

#include "platform/tooltip_colors.h"

namespace {

QColor FromColorRef(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

}  // namespace

TooltipColors SystemTooltipColors() {
  return {FromColorRef(GetSysColor(COLOR_INFOBK)), FromColorRef(GetSysColor(COLOR_INFOTEXT))};
}
