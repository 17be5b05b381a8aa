#pragma once

#include <memory>

#include <QImage>

// The 8 x 8 checkerboard of shaded shadows: black where x + y is even,
// white elsewhere (Format_RGB32).
QImage MakeShadowPattern();

// Start-up of the balloon subsystem: makes ShadowPattern; the destructor
// frees it. Made after SystemHintSettingsStartup and destroyed before it.
class BalloonStartup {
 public:
  BalloonStartup();
  ~BalloonStartup();
  BalloonStartup(const BalloonStartup&) = delete;
  BalloonStartup& operator=(const BalloonStartup&) = delete;

 private:
  std::unique_ptr<QImage> FShadowPattern;
};
