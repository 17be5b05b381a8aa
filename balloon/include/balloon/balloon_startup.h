#pragma once

#include <memory>

#include <QImage>

// Start-up of the balloon subsystem: makes ShadowPattern; the destructor
// frees it. Made after SystemHintSettingsStartup and destroyed before it.
class BalloonStartup {
 public:
  BalloonStartup();
  ~BalloonStartup();
  BalloonStartup(const BalloonStartup&) = delete;
  BalloonStartup& operator=(const BalloonStartup&) = delete;

 private:
  std::unique_ptr<QImage> pattern_;
};
