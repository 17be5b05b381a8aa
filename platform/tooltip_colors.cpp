/*
 * Takes the tooltip background and text colours from the application palette.
 */
#include "platform/tooltip_colors.h"

#include <QGuiApplication>
#include <QPalette>

TooltipColors SystemTooltipColors() {
  const QPalette palette = QGuiApplication::palette();
  return {palette.color(QPalette::ToolTipBase), palette.color(QPalette::ToolTipText)};
}
