/*
 * Follows which window the HintManager holds while balloon components are created, switched on and
 * off, and destroyed. The fixture counts the windows the manager announces, and the tests compare
 * CurrentBalloonHint and the window's Settings() with a component's SettingsBlock() to tell whose
 * settings are in use. Two tests at the end stand outside the fixture: one asserts that no manager
 * exists, the other that no settings are current.
 */
#include <gtest/gtest.h>

#include <memory>

#include "balloon/balloon_globals.h"
#include "balloon/balloon_startup.h"
#include "balloon/system_hint_settings.h"
#include "balloon/tballoonhint.h"
#include "balloon/tballoonhintwindow.h"
#include "platform/hint_manager.h"
#include "tests/support/capability_tables.h"

namespace {

// A fixed width keeps the results independent of the display the tests run on.
int ScreenOf800() { return 800; }

class BalloonHintTest : public ::testing::Test {
 protected:
  BalloonHintTest() : system(test_capabilities::Full()) {
    // Connected before a test body can create a component, so the window made by a component's
    // constructor is counted too.
    QObject::connect(&hints, &HintManager::hintWindowCreated, [this] { ++windowsMade; });
  }

  // Null both when there is no hint window and when it is of another class, so one ASSERT_NE
  // against null covers both.
  TBalloonHintWindow* BalloonWindow() const { return dynamic_cast<TBalloonHintWindow*>(hints.HintWindow()); }
  // The platform's own hint window, not a balloon of any kind.
  bool StandardWindow() const {
    // The null test must come first: with hints off there is no window, and the failed cast alone
    // would pass for a standard window.
    return hints.HintWindow() != nullptr && dynamic_cast<TBalloonWindow*>(hints.HintWindow()) == nullptr;
  }

  // Built in this order and destroyed in reverse, so the manager goes before the two startups.
  // Components are locals of the test bodies and go before all of them.
  SystemHintSettingsStartup system;
  BalloonStartup balloons;
  HintManager hints;
  int windowsMade = 0;
};

TEST_F(BalloonHintTest, AFreshComponentIsActiveWithTheBalloonWindowInstalled) {
  TBalloonHint component(nullptr, &ScreenOf800);
  EXPECT_TRUE(component.Active());
  EXPECT_EQ(CurrentBalloonHint, component.SettingsBlock());
  ASSERT_NE(BalloonWindow(), nullptr);
  EXPECT_EQ(BalloonWindow()->Settings(), component.SettingsBlock());
  EXPECT_EQ(windowsMade, 1);
  // The settings of the base component are there as well.
  EXPECT_EQ(component.Position(), bpAboveRight);
  EXPECT_EQ(component.ShadowDepth(), 8);
}

TEST_F(BalloonHintTest, EveryWriteWhileHintsAreOnMakesANewWindow) {
  TBalloonHint component(nullptr, &ScreenOf800);
  // Drops the window made by the constructor, so the 2 below counts just the two SetActive calls.
  // The second call repeats the value and still makes a window.
  windowsMade = 0;
  component.SetActive(true);
  component.SetActive(true);
  EXPECT_EQ(windowsMade, 2);
  EXPECT_NE(BalloonWindow(), nullptr);
  component.SetActive(false);
  EXPECT_EQ(windowsMade, 3);
  EXPECT_TRUE(StandardWindow());
}

TEST_F(BalloonHintTest, WhileHintsAreOffOnlyTheClassChanges) {
  TBalloonHint component(nullptr, &ScreenOf800);
  hints.SetShowHint(false);
  windowsMade = 0;
  component.SetActive(false);
  EXPECT_EQ(windowsMade, 0);
  EXPECT_EQ(hints.HintWindow(), nullptr);
  EXPECT_FALSE(hints.ShowHint());
  // Turning hints on creates a window of the class chosen while they were off.
  hints.SetShowHint(true);
  EXPECT_TRUE(StandardWindow());

  hints.SetShowHint(false);
  component.SetActive(true);
  EXPECT_EQ(hints.HintWindow(), nullptr);
  hints.SetShowHint(true);
  ASSERT_NE(BalloonWindow(), nullptr);
  EXPECT_EQ(BalloonWindow()->Settings(), component.SettingsBlock());
}

TEST_F(BalloonHintTest, DestroyingItGivesTheStandardWindowBack) {
  auto component = std::make_unique<TBalloonHint>(nullptr, &ScreenOf800);
  ASSERT_NE(BalloonWindow(), nullptr);
  component.reset();
  EXPECT_EQ(CurrentBalloonHint, nullptr);
  EXPECT_TRUE(StandardWindow());
}

TEST_F(BalloonHintTest, TheWindowTakesTheComponentMadeLast) {
  TBalloonHint first(nullptr, &ScreenOf800);
  TBalloonHint second(nullptr, &ScreenOf800);
  ASSERT_NE(BalloonWindow(), nullptr);
  EXPECT_EQ(BalloonWindow()->Settings(), second.SettingsBlock());
  // Switching one off gives the standard window back and keeps the current
  // settings; switching the other on again shows balloons with them.
  first.SetActive(false);
  EXPECT_TRUE(StandardWindow());
  EXPECT_EQ(CurrentBalloonHint, second.SettingsBlock());
  first.SetActive(true);
  ASSERT_NE(BalloonWindow(), nullptr);
  EXPECT_EQ(BalloonWindow()->Settings(), second.SettingsBlock());
}

TEST_F(BalloonHintTest, NoBalloonIsMadeOnceTheCurrentComponentIsGone) {
  // Destroying either component clears CurrentBalloonHint, even when the other one was current.
  // The second round destroys the earlier component and leaves the last one without live settings.
  for (const bool destroyLast : {true, false}) {
    SCOPED_TRACE(destroyLast ? "the current one destroyed" : "the earlier one destroyed");
    auto earlier = std::make_unique<TBalloonHint>(nullptr, &ScreenOf800);
    auto last = std::make_unique<TBalloonHint>(nullptr, &ScreenOf800);
    (destroyLast ? last : earlier).reset();
    TBalloonHint& survivor = destroyLast ? *earlier : *last;
    EXPECT_EQ(CurrentBalloonHint, nullptr);
    EXPECT_TRUE(StandardWindow());
    // Still active, but with no live settings to read: the standard window.
    survivor.SetActive(true);
    EXPECT_TRUE(survivor.Active());
    EXPECT_TRUE(StandardWindow());
    hints.ShowHintAt(nullptr, QPoint());  // nothing to show, nothing breaks
    // A component made now brings balloons back with its own settings.
    TBalloonHint fresh(nullptr, &ScreenOf800);
    ASSERT_NE(BalloonWindow(), nullptr);
    EXPECT_EQ(BalloonWindow()->Settings(), fresh.SettingsBlock());
  }
}

TEST(BalloonHintAlone, WithoutTheHintMachineryItOnlyRecordsActive) {
  // A manager left alive here would make the component install a window instead of just keeping
  // its flag.
  ASSERT_EQ(HintManager::Instance(), nullptr);
  TBalloonHint component(nullptr, &ScreenOf800);
  EXPECT_TRUE(component.Active());
  EXPECT_EQ(CurrentBalloonHint, component.SettingsBlock());
  component.SetActive(false);
  EXPECT_FALSE(component.Active());
}

TEST(BalloonHintWindowClass, MakesABalloonOnlyForALiveComponent) {
  ASSERT_EQ(CurrentBalloonHint, nullptr);
  // The class is a callable that looks for a live component when it is called, so the same value
  // yields a plain window first and a balloon later.
  const HintWindowClass balloonClass = BalloonHintWindowClass();
  std::unique_ptr<THintWindow> window = balloonClass();
  EXPECT_EQ(dynamic_cast<TBalloonHintWindow*>(window.get()), nullptr);
  TBalloonHint component(nullptr, &ScreenOf800);
  window = balloonClass();
  auto* balloon = dynamic_cast<TBalloonHintWindow*>(window.get());
  ASSERT_NE(balloon, nullptr);
  EXPECT_EQ(balloon->Settings(), component.SettingsBlock());
}

}  // namespace
