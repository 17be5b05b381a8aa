#include "balloon/balloon_startup.h"

#include <cassert>

#include "balloon/balloon_globals.h"
#include "balloon/shadow_pattern.h"

BalloonStartup::BalloonStartup() : FShadowPattern(std::make_unique<QImage>(MakeShadowPattern())) {
  assert(ShadowPattern == nullptr && "one balloon start-up at a time");
  ShadowPattern = FShadowPattern.get();
}

BalloonStartup::~BalloonStartup() { ShadowPattern = nullptr; }
