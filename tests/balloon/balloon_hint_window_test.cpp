/*
 * Shows the application's balloon hint window over a real widget and checks where it appears, what
 * hides it, and which font, colours and shape it takes. Show() activates the hint and runs pending
 * events; the tests then send mouse events or repaints to the desk and look at visibility and at
 * BalloonHintHook::Installed(). The hook and the window shape are alternatives: a hooked showing
 * is rectangular and watched, while one with boUseRegions is masked and left alone. Settings are
 * changed on the component between showings, usually after CancelHint().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "balloon/balloon_globals.h"
#include "balloon/balloon_hint_hook.h"
#include "balloon/balloon_placement.h"
#include "balloon/balloon_region.h"
#include "balloon/balloon_startup.h"
#include "balloon/system_hint_settings.h"
#include "balloon/tballoonhint.h"
#include "balloon/tballoonhintwindow.h"
#include "platform/tooltip_colors.h"
#include "feedback/tneatometer.h"
#include "platform/hint_manager.h"
#include "tests/support/capability_tables.h"

namespace {

// A null shape takes the mask away, which makes the window a full rectangle again.
void ShapeTheWindow(QWidget& window, const QRegion* shape) {
  if (shape)
    window.setMask(*shape);
  else
    window.clearMask();
}

// The font reader is a free function with no object to ask, so its switch sits at namespace scope.
// The fixture sets it to true before and after each test, so a case that clears it cannot affect
// the next test.
bool systemFontReadable = true;
std::optional<StoredHintFont> SystemFontWhenReadable() {
  return systemFontReadable ? test_capabilities::ElevenPointFont() : std::nullopt;
}

// A desktop that shapes windows for real and whose hint font can be made
// unreadable.
CapabilityTable ShapingDesktop() {
  CapabilityTable table = test_capabilities::Full();
  table.setWindowShape = &ShapeTheWindow;
  table.readHintFont = &SystemFontWhenReadable;
  return table;
}

// The balloon hint window with the test's mouse, buttons and screen.
class TestHintWindow : public TBalloonHintWindow {
 public:
  // The tests move this cursor by assignment; the real pointer plays no part in the placement.
  QPoint cursor{400, 300};
  QSize screen{800, 600};
  Qt::MouseButtons buttons = Qt::NoButton;

 protected:
  QPoint CursorPos() const override { return cursor; }
  QSize ScreenSize() const override { return screen; }
  Qt::MouseButtons HeldMouseButtons() const override { return buttons; }
};

const QString kHint = QStringLiteral("Nom de l'annuaire à transformer");

// The screen: a window at the origin holding the meter under the spot where
// a balloon above-right of (400, 300) lies, and a label far from it. The
// application's hint window is a TestHintWindow of the component.
class BalloonHintWindowTest : public ::testing::Test {
 protected:
  BalloonHintWindowTest() : system(ShapingDesktop()), component(nullptr, [] { return 800; }) {
    systemFontReadable = true;
    // Must follow the component's construction, which installs the component's own window class.
    // Writing Active later would replace this class again, and the cast in Window() would then be
    // wrong.
    hints.SetHintWindowClass([] { return std::make_unique<TestHintWindow>(); });
    desk.setWindowFlags(Qt::FramelessWindowHint);
    // A frameless window at the origin makes the children's coordinates equal to screen
    // coordinates, so their geometry can be compared directly with the balloon's.
    desk.setGeometry(0, 0, 800, 600);
    meter = new TNeatoMeter(&desk);
    // Spans x 380 to 499 and y 260 to 289. The balloon's left edge is at the cursor's x of 400, so
    // a strip 20 pixels wide at the meter's left stays uncovered.
    meter->setGeometry(380, 260, 120, 30);
    elsewhere = new QWidget(&desk);
    elsewhere->setGeometry(10, 10, 60, 30);
    desk.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&desk));
  }
  ~BalloonHintWindowTest() override { systemFontReadable = true; }

  // Valid only while hints are on and the manager holds a TestHintWindow. Fetch it again after
  // anything that may replace the window, since the reference does not follow.
  TestHintWindow& Window() { return *static_cast<TestHintWindow*>(hints.HintWindow()); }

  // Shows the hint and lets the window system's answers to the showing run.
  void Show(const QString& hint = kHint) {
    // The rectangle is left empty because the expected place and size come from the cursor, the
    // caption and the settings.
    Window().ActivateHint(QRect(), hint);
    QApplication::processEvents();
  }
  // Sent to the native window rather than to a widget, so the event takes Qt's normal route
  // through the application to whatever lies at that point.
  void MoveMouse(QPoint to) { QTest::mouseMove(desk.windowHandle(), to); }
  void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(desk.windowHandle(), button, {}, at);
    QTest::mouseRelease(desk.windowHandle(), button, {}, at);
  }

  SystemHintSettingsStartup system;
  BalloonStartup balloons;
  HintManager hints;
  TBalloonHint component;
  QWidget desk;
  TNeatoMeter* meter = nullptr;
  QWidget* elsewhere = nullptr;
};

TEST_F(BalloonHintWindowTest, ShowsTheBalloonAtTheMouseInThePreferredCorner) {
  Show();
  TestHintWindow& window = Window();
  ASSERT_TRUE(window.isVisible());
  EXPECT_EQ(window.Caption(), kHint);
  EXPECT_EQ(window.Position(), bpAboveRight);
  // Only the corner is under test here, so the size is taken from the window itself.
  EXPECT_EQ(window.geometry(), PlaceAtCursor(QRect(QPoint(0, 0), window.size()), {400, 300}, bpAboveRight));
  EXPECT_TRUE(window.IsHooked());
  EXPECT_TRUE(window.mask().isEmpty());
}

TEST_F(BalloonHintWindowTest, NearTheTopItShowsBelowWithThePointerAtTheTopLeft) {
  // Ten pixels leave no room for a balloon above the mouse. The position flips from above to below
  // but stays on the right, and the window starts one pixel beyond the cursor in both directions:
  // (400, 10) gives (401, 11).
  Window().cursor = QPoint(400, 10);
  Show();
  EXPECT_EQ(Window().Position(), bpBelowRight);
  EXPECT_EQ(Window().pos(), QPoint(401, 11));
  // The pointer is drawn from FPosition: its tip at the window's top-left.
  EXPECT_EQ(Window().GetBalloonGeometry().Points[0], QPoint(0, 0));
  // The component's preference is left as it was.
  EXPECT_EQ(component.Position(), bpAboveRight);
}

TEST_F(BalloonHintWindowTest, AButtonHeldStopsTheHintOnlyWhenTheOperationSaysSo) {
  struct Case {
    const char* name;
    TBalloonOperation operation;
    Qt::MouseButtons buttons;
    bool shown;
  };
  const Case cases[] = {
      {"no show on mouse down, right button held", boNoShowMouseDown, Qt::RightButton, false},
      {"no show on mouse down, left button held", boNoShowMouseDown, Qt::LeftButton, false},
      {"no show on mouse down, middle button held", boNoShowMouseDown, Qt::MiddleButton, false},
      {"no show on mouse down, no button held", boNoShowMouseDown, Qt::NoButton, true},
      {"default, right button held", boDefault, Qt::RightButton, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes down the balloon of the previous case, which would otherwise still count as visible.
    hints.CancelHint();
    component.SetOperation(c.operation);
    // A caption different from kHint shows whether the call got as far as changing it.
    Window().SetCaption(QStringLiteral("avant"));
    Window().buttons = c.buttons;
    Show();
    EXPECT_EQ(Window().isVisible(), c.shown);
    // A hint that is not shown leaves the caption as it was.
    EXPECT_EQ(Window().Caption(), c.shown ? kHint : QStringLiteral("avant"));
  }
}

TEST_F(BalloonHintWindowTest, TheFirstMoveAfterAShowingPassesAndTheSecondHidesIt) {
  Show();
  // The first move passes whatever its length; the second hides the balloon though it is one pixel
  // long. The number of moves decides, not the distance.
  MoveMouse({420, 320});
  EXPECT_TRUE(Window().isVisible());
  MoveMouse({421, 320});
  EXPECT_FALSE(Window().isVisible());
  EXPECT_EQ(BalloonHintHook::Installed(), nullptr);
}

TEST_F(BalloonHintWindowTest, AClickAnywhereInTheProgramHidesItAtOnce) {
  for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    SCOPED_TRACE(button);
    Show();
    ASSERT_TRUE(Window().isVisible());
    // The point lies on the desk, well away from the balloon and the meter, so it is the click
    // itself that hides the hint.
    Click({30, 500}, button);
    EXPECT_FALSE(Window().isVisible());
  }
  // In another window of the program too, and in a window's frame.
  QWidget other;
  other.setGeometry(100, 100, 50, 50);
  other.show();
  Show();
  // Built by hand because QTest's mouse functions press inside a window, not on its frame.
  QMouseEvent frame(QEvent::NonClientAreaMouseButtonPress, QPointF(1, 1), QPointF(101, 101), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&other, &frame);
  EXPECT_FALSE(Window().isVisible());
}

TEST_F(BalloonHintWindowTest, ARepaintUnderTheBalloonHidesItAndNoOtherDoes) {
  Show();
  // These two checks guard the test's layout: if a font change moved or resized the balloon, the
  // expectations below would prove nothing.
  ASSERT_TRUE(meter->geometry().intersects(Window().geometry())) << "the meter lies under the balloon";
  ASSERT_FALSE(elsewhere->geometry().intersects(Window().geometry()));
  Window().repaint();
  EXPECT_TRUE(Window().isVisible()) << "its own repaint";
  elsewhere->repaint();
  EXPECT_TRUE(Window().isVisible()) << "a repaint elsewhere";
  // Only the part of the meter that lies under the balloon counts.
  meter->repaint(0, 0, 5, 5);
  EXPECT_TRUE(Window().isVisible()) << "a repaint of the meter's corner beside the balloon";
  meter->repaint();
  EXPECT_FALSE(Window().isVisible()) << "a repaint of the meter under it";
}

TEST_F(BalloonHintWindowTest, AWindowShapedLikeTheBalloonIsNotWatched) {
  component.SetOperation(boUseRegions);
  ASSERT_EQ(component.Operation(), boUseRegions);
  Show();
  EXPECT_FALSE(Window().IsHooked());
  EXPECT_EQ(BalloonHintHook::Installed(), nullptr);
  // Two moves, a click and a repaint underneath would each take down a hooked balloon; with no
  // hook installed none of them has an effect.
  MoveMouse({420, 320});
  MoveMouse({421, 320});
  Click({30, 500});
  meter->repaint();
  EXPECT_TRUE(Window().isVisible());
  // Only the application's own hint handling takes it down.
  hints.CancelHint();
  EXPECT_FALSE(Window().isVisible());
}

TEST_F(BalloonHintWindowTest, TheWindowShapeIsTheOutlineUnitedWithItsShadow) {
  component.SetOperation(boUseRegions);
  // Depth 0 expects the outline alone, depth 8 the outline joined with a copy of itself moved by
  // 8.
  for (const int depth : {0, 8}) {
    SCOPED_TRACE(depth);
    hints.CancelHint();
    component.SetShadowDepth(static_cast<TShadowDepth>(depth));
    Show();
    // Computed after Show(), because the size depends on the caption and depth, and the position
    // on the room around the cursor.
    const BalloonGeometry geometry = ComputeBalloonGeometry(Window().size(), Window().Position(), depth);
    const QRegion outline = BalloonRegion(bsRoundRect, geometry.BodyRect, geometry.Points, 0);
    const QRegion moved = BalloonRegion(bsRoundRect, geometry.BodyRect, geometry.Points, 8);
    EXPECT_EQ(Window().mask(), depth == 0 ? outline : outline.united(moved));
    // Fails if the two candidate regions happen to be equal, in which case the line above could
    // not tell them apart.
    EXPECT_NE(Window().mask(), depth == 0 ? outline.united(moved) : outline);
  }
}

TEST_F(BalloonHintWindowTest, AHookedShowingAfterARegionShowingIsRectangularAgain) {
  component.SetOperation(boUseRegions);
  Show();
  // Without a mask left from the first showing, the empty mask expected below would be no evidence
  // that it was removed.
  ASSERT_FALSE(Window().mask().isEmpty());
  hints.CancelHint();
  component.SetOperation(boDefault);
  Show();
  EXPECT_TRUE(Window().mask().isEmpty());
  EXPECT_TRUE(Window().IsHooked());
}

TEST_F(BalloonHintWindowTest, AShowingWhileOneIsUpStartsTheMoveCountAgain) {
  Show();
  // Uses up the one move that is allowed. Had the second Show() not restarted the count, the move
  // to (210, 320) would be the second and would hide the balloon.
  MoveMouse({420, 320});
  Window().cursor = QPoint(200, 300);
  Show(QStringLiteral("Un autre conseil"));
  ASSERT_TRUE(Window().isVisible());
  EXPECT_EQ(Window().pos().x(), 200);
  MoveMouse({210, 320});
  EXPECT_TRUE(Window().isVisible());
  MoveMouse({211, 320});
  EXPECT_FALSE(Window().isVisible());
}

TEST_F(BalloonHintWindowTest, OneHookAtATimeAndNoneOutlivesItsWindow) {
  Show();
  BalloonHintHook* first = BalloonHintHook::Installed();
  ASSERT_NE(first, nullptr);
  {
    // A second balloon window shown meanwhile takes the one hook over.
    TestHintWindow second;
    second.cursor = QPoint(100, 500);
    second.ActivateHint(QRect(), QStringLiteral("Deux"));
    EXPECT_TRUE(second.IsHooked());
    EXPECT_FALSE(Window().IsHooked());
    EXPECT_NE(BalloonHintHook::Installed(), first);
  }
  // Destroyed while it was shown: its hook went with it.
  EXPECT_EQ(BalloonHintHook::Installed(), nullptr);
  Click({30, 500});  // nothing is left to watch the click

  Show();
  ASSERT_NE(BalloonHintHook::Installed(), nullptr);
  // Freeing the application's hint window while it is up takes the hook too.
  hints.SetShowHint(false);
  EXPECT_EQ(BalloonHintHook::Installed(), nullptr);
}

TEST_F(BalloonHintWindowTest, HidingItWithoutTheHintMachineryRemovesTheHook) {
  Show();
  // Goes past the HintManager on purpose: removing the hook depends on the window being hidden,
  // not on who hides it.
  Window().hide();
  EXPECT_EQ(BalloonHintHook::Installed(), nullptr);
  EXPECT_FALSE(Window().IsHooked());
}

TEST_F(BalloonHintWindowTest, TheStyleChoosesTheFontAndTheColours) {
  // Face, size and colours all differ from the defaults, so each expected value below shows which
  // source it came from.
  TBalloonFont own;
  own.face = QFont(QStringLiteral("DejaVu Serif"));
  own.face.setPixelSize(21);
  own.color = clBlue;
  component.SetFont(own);
  component.SetColor(0x0000FF);
  component.SetBorderColor(0x00FF00);
  hints.SetHintColor(0x123456);
  const TColor tipBase = QColorToColor(SystemTooltipColors().back);
  const TColor tipText = QColorToColor(SystemTooltipColors().text);
  // The expected system font takes its face from the desktop and its colour from the tooltip text.
  // When the desktop font cannot be read, the default face stays and only the colour changes, as
  // in defaultOnTip.
  TBalloonFont systemFont = *DefaultHintFont;
  systemFont.face = test_capabilities::ElevenPointFont()->face;
  systemFont.color = tipText;
  TBalloonFont defaultOnTip = *DefaultHintFont;
  defaultOnTip.color = tipText;

  struct Case {
    const char* name;
    THintStyle style;
    bool systemFontReadable;
    TBalloonFont font;
    TColor fill;
    TColor border;
  };
  const Case cases[] = {
      {"default ignores the component's font and colours", hsDefault, true, *DefaultHintFont, 0x123456, clWindowFrame},
      {"custom takes them", hsCustom, true, own, 0x0000FF, 0x00FF00},
      {"system takes the desktop's font and tooltip colours", hsSystem, true, systemFont, tipBase, clWindowFrame},
      {"system without a desktop font keeps the default font", hsSystem, false, defaultOnTip, tipBase, clWindowFrame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hints.CancelHint();
    // Sets the namespace-level switch, not the field of the same name. It must precede Show(),
    // where the font is needed.
    systemFontReadable = c.systemFontReadable;
    component.SetStyle(c.style);
    ASSERT_EQ(component.Style(), c.style);
    Show();
    EXPECT_EQ(Window().CanvasFont().face.family(), c.font.face.family());
    EXPECT_EQ(Window().CanvasFont().face.bold(), c.font.face.bold());
    // The two system cases compare family, weight and colour only; the others must match the whole
    // font.
    if (c.style != hsSystem) {
      EXPECT_EQ(Window().CanvasFont(), c.font);
    }
    EXPECT_EQ(Window().CanvasFont().color, c.font.color);
    EXPECT_EQ(Window().FillColor(), c.fill);
    EXPECT_EQ(Window().BorderColor(), c.border);
  }
}

TEST_F(BalloonHintWindowTest, TheBalloonIsSizedInTheChosenFont) {
  TBalloonFont big;
  big.face = QFont(QStringLiteral("DejaVu Sans"));
  big.face.setPixelSize(30);
  component.SetFont(big);
  // The style is still the default one, so the 30 pixel font set above has no effect yet and this
  // size serves as the baseline.
  Show();
  const QSize inDefault = Window().size();
  hints.CancelHint();
  component.SetStyle(hsCustom);
  Show();
  EXPECT_GT(Window().height(), inDefault.height());
  // 8 is the default shadow depth and 200 the default width limit, a quarter of the 800 pixel
  // screen.
  EXPECT_EQ(Window().size(), BalloonWindowSize(QFontMetrics(big.face), kHint, 8, 200));
}

}  // namespace
