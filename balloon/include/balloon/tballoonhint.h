#pragma once

#include "balloon/tballoonbase.h"
#include "platform/hint_manager.h"

// The component that has the application's hints drawn as balloons with its
// settings. Made, it becomes CurrentBalloonHint and switches the hint window
// class to TBalloonHintWindow; destroyed, it clears CurrentBalloonHint and
// gives the standard hint window back.
class TBalloonHint : public TBalloonBase {
  Q_OBJECT

 public:
  explicit TBalloonHint(QObject* owner = nullptr, ScreenWidthFn screenWidth = &PrimaryScreenWidth);
  ~TBalloonHint() override;

  bool Active() const { return FActive; }
  // True installs the balloon hint window class, false the standard one.
  // While hints are on, every write makes a new hint window of that class,
  // also when the value is the one stored; while they are off, only the
  // class changes. During the application's own destruction, or without
  // the hint machinery, the value is only recorded.
  void SetActive(bool value);

 private:
  bool FActive = false;
};

// The balloon hint window class: a TBalloonHintWindow while
// CurrentBalloonHint names a live component, the standard hint window
// otherwise (a balloon never shows without its component's settings).
HintWindowClass BalloonHintWindowClass();
