#include "platform/tcolor.h"

#include <QGuiApplication>

namespace {

// The palette role that stands in for each system colour index.
QColor SystemColor(int index, const QPalette& p) {
  switch (index) {
    case 0: return p.color(QPalette::Button);     // scroll bar
    case 1: return p.color(QPalette::Window);     // desktop
    case 2: return p.color(QPalette::Highlight);  // active caption
    case 3: return p.color(QPalette::Inactive, QPalette::Highlight);
    case 4: return p.color(QPalette::Window);           // menu
    case 5: return p.color(QPalette::Base);             // window
    case 6: return p.color(QPalette::WindowText);       // window frame
    case 7: return p.color(QPalette::WindowText);       // menu text
    case 8: return p.color(QPalette::Text);             // window text
    case 9: return p.color(QPalette::HighlightedText);  // caption text
    case 10:
    case 11: return p.color(QPalette::Window);  // borders
    case 12: return p.color(QPalette::Dark);    // workspace
    case 13: return p.color(QPalette::Highlight);
    case 14: return p.color(QPalette::HighlightedText);
    case 15: return p.color(QPalette::Button);                    // button face
    case 16: return p.color(QPalette::Dark);                      // button shadow
    case 17: return p.color(QPalette::Disabled, QPalette::Text);  // grey text
    case 18: return p.color(QPalette::ButtonText);
    case 19: return p.color(QPalette::Inactive, QPalette::HighlightedText);
    case 20: return p.color(QPalette::Light);        // button highlight
    case 21: return p.color(QPalette::Shadow);       // 3-D dark shadow
    case 22: return p.color(QPalette::Midlight);     // 3-D light
    case 23: return p.color(QPalette::ToolTipText);  // info text
    case 24: return p.color(QPalette::ToolTipBase);  // info background
    default: return QColor(Qt::black);
  }
}

}  // namespace

QColor ColorToQColor(TColor color, const QPalette& palette) {
  if (color < 0) return SystemColor(-(color + 1), palette);
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QColor ColorToQColor(TColor color) { return ColorToQColor(color, QGuiApplication::palette()); }

TColor QColorToColor(const QColor& color) {
  return static_cast<TColor>(color.red() | (color.green() << 8) | (color.blue() << 16));
}
