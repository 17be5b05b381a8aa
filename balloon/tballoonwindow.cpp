/*
 * Turns a caption and a settings block into a balloon on the screen. A changed caption resizes the
 * window; showing it grabs the screen beneath, and each paint composes shadow, balloon and caption
 * afresh over that grab, which hiding drops. Font, colours and FPosition are read at paint time,
 * so a derived class has to set them, and the final place and size, before the window is shown.
 */
#include "balloon/tballoonwindow.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QShowEvent>

#include "balloon/balloon_globals.h"
#include "balloon/balloon_region.h"
#include "balloon/balloon_scale.h"
#include "balloon/shadow_pattern.h"
#include "platform/screen.h"

TBalloonWindow::TBalloonWindow(QWidget* parent) : THintWindow(parent) {
  FCanvasFont.face = font();
  // The balloon paints every pixel itself: nothing is erased first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
  setFocusPolicy(Qt::NoFocus);
  // Decided once, at construction, so the start-up that sets ScreenGrabAvailable has to run before
  // a window is made.
  if (!ScreenGrabAvailable) setAttribute(Qt::WA_TranslucentBackground);
}

TBalloonWindow::~TBalloonWindow() = default;

bool TBalloonWindow::HasSettings() const {
  Q_ASSERT_X(FSettings, "TBalloonWindow", "sized or painted without settings");
  return FSettings != nullptr;
}

void TBalloonWindow::SetCanvasFont(const TBalloonFont& font) {
  FCanvasFont = font;
  // The widget's font follows along, but sizing and drawing read FCanvasFont. Nothing is resized
  // here: call SizeToHint after a change of font.
  setFont(font.face);
}

void TBalloonWindow::CMTextChanged() {
  THintWindow::CMTextChanged();
  SizeToHint();
}

int TBalloonWindow::ScreenWidth() const { return PrimaryScreenWidth(); }

int TBalloonWindow::CursorX() const { return QCursor::pos().x(); }

void TBalloonWindow::SizeToHint() {
  if (!HasSettings()) return;
  // The limit depends on where the mouse is now, so the same caption can get another size at the
  // next hint.
  const int limit = BalloonWidthLimit(FSettings->EffectiveMaxWidth, CursorX(), ScreenWidth());
  resize(BalloonWindowSize(QFontMetrics(FCanvasFont.face), Caption(), FSettings->ShadowDepth, limit));
}

BalloonGeometry TBalloonWindow::GetBalloonGeometry() const {
  return ComputeBalloonGeometry(size(), FPosition, FSettings ? FSettings->ShadowDepth : 0);
}

QRegion TBalloonWindow::CreateBalloonRegion(const QRect& body, const BalloonPoints& points, int offset) const {
  return BalloonRegion(FSettings ? FSettings->Shape : bsRoundRect, body, points, offset);
}

void TBalloonWindow::DrawBalloon(QImage& canvas, const QRect& body, const BalloonPoints& points, int offset,
                                 TColor fill, TColor frame) const {
  ::DrawBalloon(canvas, FSettings ? FSettings->Shape : bsRoundRect, body, points, offset, fill, frame);
}

QImage TBalloonWindow::ComposeWindowImage(const QImage& background) const {
  // In release builds, where the assertion is gone, the background comes back unchanged.
  if (!HasSettings()) return background;
  BalloonPicture picture;
  picture.shape = FSettings->Shape;
  picture.shadowStyle = FSettings->ShadowStyle;
  picture.shadowDepth = FSettings->ShadowDepth;
  picture.position = FPosition;
  picture.fillColor = FFillColor;
  picture.borderColor = FBorderColor;
  picture.font = FCanvasFont;
  picture.caption = Caption();
  // The pattern is made at start-up; a window painted without it still
  // gets the same checkerboard.
  static const QImage kFallbackPattern = MakeShadowPattern();
  const QImage& pattern = ShadowPattern ? *ShadowPattern : kFallbackPattern;
  // A background in the window's own pixels is composed in them; one in
  // device pixels, as the screen gives it, at the screen's resolution.
  const qreal scale = background.size() == size() ? 1.0 : DeviceScale();
  return ComposeBalloonAtScale(background, size(), scale, picture, pattern);
}

qreal TBalloonWindow::DeviceScale() const { return devicePixelRatioF(); }

void TBalloonWindow::CaptureBackground() {
  // Cleared first, so that each early return below leaves a null image, which paintEvent replaces
  // with a transparent one.
  FBackground = QImage();
  if (!ScreenGrabAvailable) return;
  QScreen* screen = QGuiApplication::screenAt(geometry().center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // The grab counts from the screen's own corner: on a screen starting at x = 1920, a window at x
  // = 2000 is grabbed from x = 80.
  const QRect area = geometry().translated(-screen->geometry().topLeft());
  const QPixmap grab = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  if (grab.isNull()) return;
  // Kept in the screen's device pixels: the balloon is composed over them at
  // that resolution and nothing is scaled twice.
  FBackground = grab.toImage().convertToFormat(QImage::Format_RGB32);
  FBackground.setDevicePixelRatio(1.0);
  const QSize device = DeviceSize(size(), DeviceScale());
  // The size has to match exactly, because paintEvent discards a background of any other size.
  if (FBackground.size() != device)
    FBackground = FBackground.scaled(device, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void TBalloonWindow::paintEvent(QPaintEvent*) {
  if (!HasSettings()) return;
  const qreal scale = DeviceScale();
  QImage background = FBackground;
  if (background.size() != DeviceSize(size(), scale)) {
    background = QImage(DeviceSize(size(), scale), QImage::Format_ARGB32_Premultiplied);
    background.fill(Qt::transparent);
  }
  QImage image = ComposeWindowImage(background);
  // The ratio maps device pixels back to the window's: at 1.5 an image 300 pixels wide covers 200.
  image.setDevicePixelRatio(scale);
  QPainter painter(this);
  // Source mode replaces the window's pixels, alpha included; blending would let earlier contents
  // show through transparent parts.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPointF(0, 0), image);
}

void TBalloonWindow::showEvent(QShowEvent* event) {
  // Sent before the window reaches the screen, so the grab sees what lies
  // beneath it.
  if (!event->spontaneous()) CaptureBackground();
  QWidget::showEvent(event);
  WMShowWindow(true);
}

void TBalloonWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // The next showing may be elsewhere, over other contents, so the old grab is not kept.
  FBackground = QImage();
  WMShowWindow(false);
}

void TBalloonWindow::WMShowWindow(bool) {}
