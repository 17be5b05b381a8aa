#pragma once

#include <QImage>
#include <QString>

#include "balloon/balloon_geometry.h"
#include "balloon/balloon_painting.h"
#include "balloon/balloon_settings.h"
#include "platform/hint_window.h"

// A frameless top-level hint window that draws its caption as a speech
// balloon over what the screen showed beneath it. It reads its settings
// only through FSettings, which a derived hint window sets; while FSettings
// is unset it neither sizes nor paints (an assertion in debug builds).
class TBalloonWindow : public THintWindow {
  Q_OBJECT

 public:
  explicit TBalloonWindow(QWidget* parent = nullptr);
  ~TBalloonWindow() override;

  // The font the caption is measured and drawn in, with its colour.
  const TBalloonFont& CanvasFont() const { return FCanvasFont; }
  void SetCanvasFont(const TBalloonFont& font);

  // Sizes the window to the caption in the canvas font, within the width
  // limit of the settings and the space beside the mouse.
  virtual void SizeToHint();
  // Body, text rectangle and pointer for the window's size and FPosition.
  virtual BalloonGeometry GetBalloonGeometry() const;
  // The outline for the settings' shape, moved right and down by `offset`.
  QRegion CreateBalloonRegion(const QRect& body, const BalloonPoints& points, int offset) const;
  void DrawBalloon(QImage& canvas, const QRect& body, const BalloonPoints& points, int offset, TColor fill,
                   TColor frame) const;
  // The window's whole picture over `background`: shadow, balloon, caption.
  // A background of the window's size is composed in the window's pixels;
  // one of its device size (DeviceScale) at the device's resolution.
  virtual QImage ComposeWindowImage(const QImage& background) const;
  // Device pixels to each of the window's pixels on its screen.
  virtual qreal DeviceScale() const;
  // Keeps what the screen shows under the window's rectangle, in device
  // pixels. Showing the
  // window does it, before the window reaches the screen; a window that is
  // up must be hidden before it is shown at another place or size. Without a
  // screen grab the window is translucent and draws over transparent pixels.
  virtual void CaptureBackground();
  const QImage& Background() const { return FBackground; }

 protected:
  // The caption has changed: the balloon's size replaces the plain one.
  void CMTextChanged() override;
  // Runs when the window is shown (true) or hidden (false), after the
  // platform's own handling.
  virtual void WMShowWindow(bool shown);
  // The screen's width and the mouse's x, read for sizing.
  virtual int ScreenWidth() const;
  virtual int CursorX() const;

  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

  const TBalloonSettings* FSettings = nullptr;
  TBalloonPosition FPosition = bpAboveLeft;
  TColor FFillColor = 0;
  TColor FBorderColor = 0;

 private:
  bool HasSettings() const;

  TBalloonFont FCanvasFont;
  QImage FBackground;
};
