#pragma once

#include <cstdint>

#include <QColor>
#include <QPalette>

// The desktop's colour value: 0 or more is an RGB colour stored $00BBGGRR
// (red in the low byte); a negative value -(n + 1) names system colour n.
using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clWindowText = -9;
constexpr TColor clWindowFrame = -7;
constexpr TColor clBtnShadow = -17;
constexpr TColor clBtnHighlight = -21;
constexpr TColor clInfoText = -24;
constexpr TColor clInfoBk = -25;

// The light yellow of hint windows, $0080FFFF.
constexpr TColor kHintYellow = 8454143;

// The RGB colour that `color` stands for; system colours are taken from
// `palette` (the application's palette by default).
QColor ColorToQColor(TColor color);
QColor ColorToQColor(TColor color, const QPalette& palette);

// The TColor of an RGB colour ($00BBGGRR).
TColor QColorToColor(const QColor& color);
