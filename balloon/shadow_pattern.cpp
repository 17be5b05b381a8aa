/*
 * Starts from a white tile and blackens alternate pixels: (0, 0) black, (1, 0) white.
 */
#include "balloon/shadow_pattern.h"

QImage MakeShadowPattern() {
  QImage pattern(8, 8, QImage::Format_RGB32);
  pattern.fill(Qt::white);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if ((x + y) % 2 == 0) pattern.setPixel(x, y, qRgb(0, 0, 0));
  return pattern;
}
