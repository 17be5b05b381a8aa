/*
 * Tests the balloon window by itself, without a hint manager: its window flags, its size and its
 * painting. A test subclass fills in the protected fields and supplies the mouse and screen. The
 * window reads its settings through a pointer to the component's block, so later changes to the
 * component count at the next SizeToHint(). Showing captures the screen beneath, painting composes
 * the balloon over that capture, and hiding drops it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include "balloon/balloon_globals.h"
#include "balloon/balloon_startup.h"
#include "balloon/system_hint_settings.h"
#include "balloon/tballoonbase.h"
#include "balloon/tballoonwindow.h"
#include "tests/support/capability_tables.h"

namespace {

// A balloon window as a hint window sets it up, with the mouse and the
// screen of the test.
class TestBalloonWindow : public TBalloonWindow {
 public:
  // Keeps a bare pointer, so the component that owns the block must outlive the window.
  explicit TestBalloonWindow(const TBalloonSettings* settings) { FSettings = settings; }
  void Prepare(TBalloonPosition position, TColor fill, TColor border) {
    FPosition = position;
    FFillColor = fill;
    FBorderColor = border;
  }
  int cursorX = 400;
  int screenWidth = 800;

 protected:
  // Replaces the real screen and mouse, on which the width limit can depend.
  int ScreenWidth() const override { return screenWidth; }
  int CursorX() const override { return cursorX; }
};

class BalloonWindowTest : public ::testing::Test {
 protected:
  BalloonWindowTest() : hints(test_capabilities::Full()), balloon(nullptr, [] { return 800; }) {
    // A named face with a pixel size keeps the text metrics independent of the desktop's font and
    // resolution.
    font.face = QFont(QStringLiteral("DejaVu Sans"));
    font.face.setPixelSize(13);
  }
  SystemHintSettingsStartup hints;
  BalloonStartup balloons;
  TBalloonBase balloon;
  TBalloonFont font;
};

TEST_F(BalloonWindowTest, IsAFramelessHintThatNeverTakesFocusOrInput) {
  TestBalloonWindow window(balloon.SettingsBlock());
  EXPECT_TRUE(window.isWindow());
  EXPECT_EQ(window.windowType(), Qt::ToolTip);
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(window.testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(window.testAttribute(Qt::WA_OpaquePaintEvent));
  EXPECT_EQ(window.focusPolicy(), Qt::NoFocus);
}

TEST_F(BalloonWindowTest, CaptionSizesTheWindowFromTheLiveSettings) {
  TestBalloonWindow window(balloon.SettingsBlock());
  // Comes before SetCaption(), which measures the text with the current canvas font.
  window.SetCanvasFont(font);
  const QString caption = QStringLiteral("Un conseil assez long pour tenir sur plusieurs lignes de la bulle");
  window.SetCaption(caption);
  const QFontMetrics metrics(font.face);
  // EffectiveMaxWidth is a quarter of 800.
  EXPECT_EQ(window.size(), BalloonWindowSize(metrics, caption, 8, 200));
  balloon.SetShadowDepth(16);
  // With -1 the limit comes from the room beside the mouse instead of a fixed width.
  balloon.SetMaxWidth(-1);
  window.cursorX = 700;  // 700 to the left of the mouse
  // The setters on the component do not resize the window, so the new depth and limit need this
  // call to take effect.
  window.SizeToHint();
  EXPECT_EQ(window.size(), BalloonWindowSize(metrics, caption, 16, 700));
}

TEST_F(BalloonWindowTest, PaintsTheBalloonOverWhatTheScreenShowed) {
  // A green window under the balloon stands for the screen.
  QWidget under;
  under.setWindowFlags(Qt::FramelessWindowHint);
  under.setAutoFillBackground(true);
  QPalette green = under.palette();
  green.setColor(QPalette::Window, QColor(0, 200, 0));
  under.setPalette(green);
  under.setGeometry(0, 0, 400, 300);
  under.show();
  // The green must be on the screen before the balloon is shown, or the capture would hold
  // something else.
  QApplication::processEvents();

  TestBalloonWindow window(balloon.SettingsBlock());
  window.SetCanvasFont(font);
  window.Prepare(bpBelowRight, 8454143, clBlack);
  window.SetCaption(QStringLiteral("Bonjour"));
  window.move(50, 50);
  window.show();
  QApplication::processEvents();
  ASSERT_EQ(window.Background().size(), window.size());
  // With the pointer at the top left, the top right corner lies outside the balloon and keeps the
  // screen's colour.
  EXPECT_EQ(window.Background().pixel(window.width() - 1, 0), qRgb(0, 200, 0));

  // Both images are brought to one format, as images of different formats do not compare equal.
  const QImage painted = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const BalloonGeometry g = window.GetBalloonGeometry();
  EXPECT_EQ(painted.pixel(window.width() - 1, 0), qRgb(0, 200, 0));  // beside the pointer
  EXPECT_EQ(painted.pixel(g.BodyRect.center()), ColorToQColor(8454143).rgb());
  EXPECT_EQ(painted, window.ComposeWindowImage(window.Background()).convertToFormat(QImage::Format_RGB32));
  window.hide();
  // With the capture gone, a later showing cannot paint an old picture of the screen.
  EXPECT_TRUE(window.Background().isNull());
}

TEST_F(BalloonWindowTest, WithoutSettingsItNeitherSizesNorPaints) {
#ifdef QT_NO_DEBUG
  TestBalloonWindow window(nullptr);
  window.SetCaption(QStringLiteral("Sans réglages"));  // sized as a plain hint only
  // An arbitrary size: if SizeToHint() did anything without settings, it would not stay 77 by 55.
  window.resize(77, 55);
  window.SizeToHint();
  EXPECT_EQ(window.size(), QSize(77, 55));
  window.show();
  window.repaint();
  window.hide();
#else
  // In a debug build the missing settings end the program with this message. The block runs in a
  // child process, so the test program itself carries on.
  EXPECT_DEATH(
      {
        TestBalloonWindow window(nullptr);
        window.SetCaption(QStringLiteral("Sans réglages"));
      },
      "without settings");
#endif
}

}  // namespace
