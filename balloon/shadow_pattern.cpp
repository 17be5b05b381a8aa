#include "balloon/shadow_pattern.h"

#include <cassert>

#include "balloon/balloon_globals.h"

QImage MakeShadowPattern() {
  QImage pattern(8, 8, QImage::Format_RGB32);
  pattern.fill(Qt::white);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if ((x + y) % 2 == 0) pattern.setPixel(x, y, qRgb(0, 0, 0));
  return pattern;
}

BalloonStartup::BalloonStartup() : FShadowPattern(std::make_unique<QImage>(MakeShadowPattern())) {
  assert(ShadowPattern == nullptr && "one balloon start-up at a time");
  ShadowPattern = FShadowPattern.get();
}

BalloonStartup::~BalloonStartup() { ShadowPattern = nullptr; }
