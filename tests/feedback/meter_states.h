#pragma once

#include <cstdint>

#include <QColor>
#include <QFont>

#include "feedback/meter_paint.h"

// The colours and the meter that the painting tests compose, each colour
// distinct so that every pixel tells which step drew it.
namespace meter_states {

inline const QColor kBack(255, 255, 255);
inline const QColor kFore(0, 0, 255);
inline const QColor kFont(255, 0, 0);
inline const QColor kFrame(16, 16, 16);
inline const QColor kShadow(128, 128, 128);
inline const QColor kHighlight(224, 224, 224);

inline QFont TestFont() {
  QFont font("DejaVu Sans");
  font.setPixelSize(13);
  return font;
}

// The main window's meter: 121 x 25, no frame, two inset rings.
inline TMeterPaintState MainWindowMeter() {
  TMeterPaintState s;
  s.width = 121;
  s.height = 25;
  s.bevelDepth = 2;
  s.bevelType = btInset;
  s.completed = 0;
  s.total = 100;
  s.percent = 0;
  s.font = TestFont();
  s.fontColor = kFont;
  s.backColor = kBack;
  s.foreColor = kFore;
  s.frameColor = kFrame;
  s.shadowColor = kShadow;
  s.highlightColor = kHighlight;
  return s;
}

// `s` with `completed` of its total done.
inline TMeterPaintState At(TMeterPaintState s, int32_t completed) {
  s.completed = completed;
  s.percent = PercentOf(completed, s.total);
  return s;
}

}  // namespace meter_states
