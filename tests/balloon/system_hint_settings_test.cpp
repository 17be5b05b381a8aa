/*
 * Checks how the system's hint font and colours are obtained, and what the two startup objects put
 * into global variables and take out again. A startup object is given a table of capabilities, and
 * the font lookup then works through the pointers it published, so it has to outlive each call.
 * Since these globals are shared by the whole test program, every startup object here is confined
 * to a scope. The shadow pattern is also checked pixel by pixel.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

#include "platform/fonts.h"
#include "balloon/balloon_globals.h"
#include "balloon/balloon_startup.h"
#include "balloon/shadow_pattern.h"
#include "balloon/system_hint_settings.h"
#include "platform/tooltip_colors.h"
#include "tests/support/capability_tables.h"

namespace {

struct FontHeightCase {
  int16_t stored;
  int16_t pixelsPerInch;
  int16_t height;
};

TEST(SystemHintFontHeight, PointsBecomePixels) {
  // With 72 points to the inch, the result is -(stored * ppi / 72), cut toward zero: 11 * 96 / 72
  // = 14.67 gives 14. For -400 the product is -38400, already below the int16_t minimum of -32768,
  // so it has to be formed in a wider type before the division brings it back to 533.
  const FontHeightCase cases[] = {
      {-11, 96, 14},                   // the desktop's 8-point status font
      {-11, 120, 18},  {-8, 96, 10},   // truncated, not rounded (10.67)
      {0, 96, 0},      {12, 96, -16},  // a stored cell height turns negative
      {-400, 96, 533},                 // large heights do not wrap in 16 bits before dividing
  };
  for (const FontHeightCase& c : cases)
    EXPECT_EQ(SystemHintFontHeight(c.stored, c.pixelsPerInch), c.height)
        << c.stored << " at " << c.pixelsPerInch << " ppi";
}

// The caller's family is replaced and the size is set in pixels; 14 is what a stored height of -11
// gives at 96 pixels per inch.
TEST(GetSystemHintSettings, MakesTheDesktopFontAtTheGivenResolution) {
  SystemHintSettingsStartup startup(test_capabilities::Full());
  QFont font(QStringLiteral("Caller"));
  TColor back = -1;
  TColor text = -1;
  EXPECT_TRUE(GetSystemHintSettings(font, 96, back, text));
  EXPECT_EQ(font.pixelSize(), 14);
  EXPECT_TRUE(font.bold());
  EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans"));
}

TEST(GetSystemHintSettings, KeepsTheCallersFontWithoutOne) {
  // There are two ways to have no font: the table has no reader at all, or it has one that fails.
  // Both must return false and leave the family and the size of 13 points alone.
  const CapabilityTable tables[] = {test_capabilities::Empty(), [] {
                                      CapabilityTable unreadable = test_capabilities::Full();
                                      unreadable.readHintFont = &test_capabilities::UnreadableFont;
                                      return unreadable;
                                    }()};
  const TooltipColors system = SystemTooltipColors();
  for (const CapabilityTable& table : tables) {
    // Declared inside the loop so that one table is withdrawn before the next is installed.
    SystemHintSettingsStartup startup(table);
    QFont font(QStringLiteral("Caller"), 13);
    TColor back = -1;
    TColor text = -1;
    EXPECT_FALSE(GetSystemHintSettings(font, 96, back, text));
    EXPECT_EQ(font.family(), QStringLiteral("Caller"));
    EXPECT_EQ(font.pointSize(), 13);
    // The colours are given whether a font was made or not.
    EXPECT_EQ(back, QColorToColor(system.back));
    EXPECT_EQ(text, QColorToColor(system.text));
  }
}

#ifndef _WIN32
// On Windows the colours are the system's (GetSysColor), not the palette's.
TEST(GetSystemHintSettings, GivesThePalettesTooltipColours) {
  SystemHintSettingsStartup startup(test_capabilities::Full());
  const QPalette saved = QGuiApplication::palette();
  QPalette palette = saved;
  palette.setColor(QPalette::ToolTipBase, QColor(0x12, 0x34, 0x56));
  palette.setColor(QPalette::ToolTipText, QColor(0xAB, 0xCD, 0xEF));
  QGuiApplication::setPalette(palette);
  QFont font;
  TColor back = -1;
  TColor text = -1;
  GetSystemHintSettings(font, 96, back, text);
  // The palette belongs to the whole application, so it is put back as soon as the colours have
  // been read.
  QGuiApplication::setPalette(saved);
  // A TColor keeps red in its lowest byte, so the red, green and blue bytes 12, 34, 56 read as
  // 0x563412.
  EXPECT_EQ(back, 0x563412);
  EXPECT_EQ(text, 0xEFCDAB);
}
#endif

// The nested scopes fix the order of destruction: the shadow pattern must go while the hint font
// is still there, then the font and the pointers. The opening assertions fail if another startup
// object is still alive.
TEST(StartUp, MakesAndFreesInReverseOrder) {
  ASSERT_EQ(DefaultHintFont, nullptr);
  ASSERT_EQ(ShadowPattern, nullptr);
  {
    SystemHintSettingsStartup hints(test_capabilities::Full());
    ASSERT_NE(DefaultHintFont, nullptr);
    EXPECT_EQ(DefaultHintFont->face.families(), DesktopSansFont().families()) << "the window's face";
    EXPECT_EQ(DefaultHintFont->face.pointSize(), 8);
    EXPECT_NE(SetWindowRgnProc, nullptr);
    EXPECT_NE(RegQueryValueExProc, nullptr);
    {
      BalloonStartup balloons;
      ASSERT_NE(ShadowPattern, nullptr);
      EXPECT_EQ(ShadowPattern->size(), QSize(8, 8));
    }
    EXPECT_EQ(ShadowPattern, nullptr);
    EXPECT_NE(DefaultHintFont, nullptr);
  }
  EXPECT_EQ(DefaultHintFont, nullptr);
  EXPECT_EQ(SetWindowRgnProc, nullptr);
  EXPECT_EQ(RegQueryValueExProc, nullptr);
}

// The default font does not depend on the table; it is made even when no capability is offered.
TEST(StartUp, TakesOnlyTheCapabilitiesTheTableHolds) {
  SystemHintSettingsStartup hints(test_capabilities::Empty());
  EXPECT_EQ(SetWindowRgnProc, nullptr);
  EXPECT_EQ(RegQueryValueExProc, nullptr);
  EXPECT_FALSE(ScreenGrabAvailable);
  EXPECT_NE(DefaultHintFont, nullptr);
}

TEST(Capabilities, HeadlessPlatformShapesNothingAndGivesNoFont) {
  // The other expectations hold for the offscreen platform, which the test program chooses unless
  // QT_QPA_PLATFORM is already set.
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
  const CapabilityTable table = LookUpCapabilities();
  EXPECT_EQ(table.setWindowShape, nullptr);
  EXPECT_EQ(table.readHintFont, nullptr);
  EXPECT_TRUE(table.screenGrab);
}

// A pixel is black when x + y is even: (7, 7) sums to 14 and is black, (7, 6) sums to 13 and is
// white. The single points fix which colour comes first, which the counts below could not tell.
TEST(ShadowPattern, IsAOnePixelCheckerboard) {
  const QImage pattern = MakeShadowPattern();
  ASSERT_EQ(pattern.size(), QSize(8, 8));
  const QRgb black = qRgb(0, 0, 0);
  const QRgb white = qRgb(255, 255, 255);
  for (const QPoint p : {QPoint(0, 0), QPoint(2, 0), QPoint(1, 1), QPoint(7, 7)})
    EXPECT_EQ(pattern.pixel(p), black) << p.x() << "," << p.y();
  for (const QPoint p : {QPoint(1, 0), QPoint(0, 1), QPoint(7, 6)})
    EXPECT_EQ(pattern.pixel(p), white) << p.x() << "," << p.y();
  // Swapping the coordinates lets one pass count both row i and column i. The comparison covers
  // alpha too, as qRgb gives opaque colours.
  for (int i = 0; i < 8; ++i) {
    int inRow = 0;
    int inColumn = 0;
    for (int j = 0; j < 8; ++j) {
      inRow += pattern.pixel(j, i) == black;
      inColumn += pattern.pixel(i, j) == black;
      EXPECT_TRUE(pattern.pixel(j, i) == black || pattern.pixel(j, i) == white);
    }
    EXPECT_EQ(inRow, 4) << "row " << i;
    EXPECT_EQ(inColumn, 4) << "column " << i;
  }
}

}  // namespace
