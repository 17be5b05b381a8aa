/*
 * Publishes the shadow pattern through a global pointer while this object, which owns the image,
 * lives.
 */
#include "balloon/balloon_startup.h"

#include <cassert>

#include "balloon/balloon_globals.h"
#include "balloon/shadow_pattern.h"

BalloonStartup::BalloonStartup() : pattern_(std::make_unique<QImage>(MakeShadowPattern())) {
  assert(ShadowPattern == nullptr && "one balloon start-up at a time");
  ShadowPattern = pattern_.get();
}

BalloonStartup::~BalloonStartup() { ShadowPattern = nullptr; }
