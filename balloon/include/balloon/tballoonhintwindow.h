#pragma once

#include <memory>

#include <QPoint>
#include <QSize>

#include "balloon/balloon_hint_hook.h"
#include "balloon/tballoonwindow.h"

// The application's hint window while a balloon hint component is active.
// It takes the component's settings block (CurrentBalloonHint) when it is
// made and reads it live at each hint: the font and colours by Style, the
// size, the corner that points at the mouse, flipped to stay on the screen,
// and either a window shaped like the balloon (boUseRegions) or a
// rectangular one that a click, a second mouse move or a repaint under it
// takes down (BalloonHintHook).
class TBalloonHintWindow : public TBalloonWindow {
  Q_OBJECT

 public:
  explicit TBalloonHintWindow(QWidget* parent = nullptr);
  ~TBalloonHintWindow() override;

  // Shows `hint` at the mouse; the proposed rectangle is not used.
  void ActivateHint(const QRect& rect, const QString& hint) override;

  // The settings block the window reads, taken when it was made.
  const TBalloonSettings* Settings() const { return FSettings; }
  // The corner of the last showing that points at the mouse.
  TBalloonPosition Position() const { return FPosition; }
  TColor FillColor() const { return FFillColor; }
  TColor BorderColor() const { return FBorderColor; }
  // Whether this window's showing is watched by the hook now.
  bool IsHooked() const { return FHook && FHook->IsInstalled(); }

 protected:
  // Hidden: the hook goes with the showing.
  void WMShowWindow(bool shown) override;

  // The mouse, the screen and the mouse buttons held, as the hint reads them.
  virtual QPoint CursorPos() const;
  virtual QSize ScreenSize() const;
  virtual Qt::MouseButtons HeldMouseButtons() const;
  int CursorX() const override { return CursorPos().x(); }
  int ScreenWidth() const override { return ScreenSize().width(); }

 private:
  void ChooseFontAndColours();
  void GiveBalloonShape();
  void InstallHook();
  void RemoveHook();
  // Takes the hint down: the application's hint window, and this one.
  void CancelHint();

  std::unique_ptr<BalloonHintHook> FHook;
};

// Whether the left, the right or the middle mouse button is among `buttons`.
bool AnyMouseButtonDown(Qt::MouseButtons buttons);
