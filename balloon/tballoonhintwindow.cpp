#include "balloon/tballoonhintwindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRegion>

#include "balloon/application_hint_color.h"
#include "balloon/balloon_globals.h"
#include "balloon/balloon_placement.h"
#include "balloon/system_hint_settings.h"
#include "platform/hint_manager.h"
#include "platform/screen.h"

bool AnyMouseButtonDown(Qt::MouseButtons buttons) {
  return (buttons & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)) != Qt::NoButton;
}

TBalloonHintWindow::TBalloonHintWindow(QWidget* parent) : TBalloonWindow(parent) { FSettings = CurrentBalloonHint; }

TBalloonHintWindow::~TBalloonHintWindow() { RemoveHook(); }

QPoint TBalloonHintWindow::CursorPos() const { return QCursor::pos(); }

QSize TBalloonHintWindow::ScreenSize() const { return PrimaryScreenSize(); }

Qt::MouseButtons TBalloonHintWindow::HeldMouseButtons() const { return QGuiApplication::mouseButtons(); }

void TBalloonHintWindow::ActivateHint(const QRect&, const QString& hint) {
  // Only a component's block is ever given; without one nothing is shown.
  if (FSettings == nullptr) {
    CancelHint();
    return;
  }
  if (FSettings->Operation == boNoShowMouseDown && AnyMouseButtonDown(HeldMouseButtons())) {
    CancelHint();
    return;
  }
  // A balloon that is up comes down first, so that the picture grabbed for
  // the new showing is the screen without it.
  if (isVisible()) hide();

  SetCaption(hint);
  ChooseFontAndColours();
  SizeToHint();

  const QPoint cursor = CursorPos();
  const BalloonPlacement placement = PlaceBalloon(size(), cursor, FSettings->Position, ScreenSize());
  FPosition = placement.position;
  move(placement.rect.topLeft());
  // The shape is given before the window is shown, so that it never flashes
  // up rectangular, or in the shape of an earlier balloon.
  const bool shaped = FSettings->Operation == boUseRegions;
  if (shaped) {
    GiveBalloonShape();
  } else if (SetWindowRgnProc) {
    SetWindowRgnProc(*this, nullptr);
  }
  // A hidden tooltip window comes up above every other window and without
  // the focus (THintWindow's flags), so nothing needs raising.
  show();
  // A shaped balloon is not watched: only the hint machinery takes it down.
  if (!shaped) InstallHook();
}

void TBalloonHintWindow::ChooseFontAndColours() {
  switch (FSettings->Style) {
    case hsDefault:
      if (DefaultHintFont) SetCanvasFont(*DefaultHintFont);
      FFillColor = ApplicationHintColor();
      FBorderColor = clWindowFrame;
      break;
    case hsCustom:
      SetCanvasFont(FSettings->Font);
      FFillColor = FSettings->Color;
      FBorderColor = FSettings->BorderColor;
      break;
    case hsSystem: {
      // Without a desktop hint font the balloon keeps to the default one.
      TBalloonFont font = DefaultHintFont ? *DefaultHintFont : CanvasFont();
      TColor back = 0;
      TColor text = 0;
      GetSystemHintSettings(font.face, static_cast<int16_t>(logicalDpiY()), back, text);
      font.color = text;
      SetCanvasFont(font);
      FFillColor = back;
      FBorderColor = clWindowFrame;
      break;
    }
  }
}

void TBalloonHintWindow::GiveBalloonShape() {
  const BalloonGeometry geometry = GetBalloonGeometry();
  const int depth = FSettings->ShadowDepth;
  QRegion shape = CreateBalloonRegion(geometry.BodyRect, geometry.Points, 0);
  if (depth > 0) shape = shape.united(CreateBalloonRegion(geometry.BodyRect, geometry.Points, depth));
  if (SetWindowRgnProc) SetWindowRgnProc(*this, &shape);
}

void TBalloonHintWindow::InstallHook() {
  // The hook made here replaces any other, this window's earlier one too.
  RemoveHook();
  FHook = std::make_unique<BalloonHintHook>(this, [this] { CancelHint(); });
}

void TBalloonHintWindow::RemoveHook() {
  if (!FHook) return;
  FHook->Remove();
  // Cancelled from inside the hook's own filter: it is freed once that
  // call has returned.
  if (FHook->IsFiltering())
    FHook.release()->deleteLater();
  else
    FHook.reset();
}

void TBalloonHintWindow::WMShowWindow(bool shown) {
  TBalloonWindow::WMShowWindow(shown);
  if (!shown) RemoveHook();
}

void TBalloonHintWindow::CancelHint() {
  if (HintManager* hints = HintManager::Instance()) hints->CancelHint();
  if (isVisible()) hide();
}
