/*
 * Checks what a balloon object stores and derives when its properties are written. Each balloon is
 * built with a callback for the screen width, so the tests set the screen themselves. The width
 * cases compare the stored value, the derived limit and the same limit in the settings block that
 * the balloon exposes. The write-rule cases first install a table of platform capabilities through
 * a startup object, which must stay alive while the balloon's setters run, because they consult
 * global function pointers.
 */
#include <gtest/gtest.h>

#include "balloon/balloon_globals.h"
#include "balloon/system_hint_settings.h"
#include "balloon/tballoonbase.h"
#include "platform/hint_manager.h"
#include "tests/support/capability_tables.h"

namespace {

// The callable holds its own copy of the width, so it stays valid after this function returns and
// for as long as the balloon keeps it.
TBalloonBase::ScreenWidthFn ScreenOf(int width) {
  return [width] { return width; };
}

struct MaxWidthCase {
  const char* name;
  int screenWidth;
  int16_t written;
  int16_t maxWidth;
  int16_t effective;
};

class MaxWidthTest : public ::testing::TestWithParam<MaxWidthCase> {};

// A negative value is a fraction of the screen: -4 on 640 pixels is stored as -4 and gives 640 / 4
// = 160. A value of zero or more is a limit in pixels, so 5000 on a 1024-pixel screen is stored as
// 1024. The accessor and the block must agree on the result.
TEST_P(MaxWidthTest, StoresTheClampAndDerivesTheLimit) {
  const MaxWidthCase& c = GetParam();
  TBalloonBase balloon(nullptr, ScreenOf(c.screenWidth));
  balloon.SetMaxWidth(c.written);
  EXPECT_EQ(balloon.MaxWidth(), c.maxWidth);
  EXPECT_EQ(balloon.EffectiveMaxWidth(), c.effective);
  EXPECT_EQ(balloon.SettingsBlock()->EffectiveMaxWidth, c.effective);
}

// The last row needs care with types: 32768 does not fit in int16_t, so -32768 cannot be negated
// within 16 bits. As a divisor it gives 1024 / 32768 = 0 in whole pixels, while the stored value
// stays as written.
INSTANTIATE_TEST_SUITE_P(Cases, MaxWidthTest,
                         ::testing::Values(MaxWidthCase{"quarter_of_800", 800, -4, -4, 200},
                                           MaxWidthCase{"quarter_of_640", 640, -4, -4, 160},
                                           MaxWidthCase{"quarter_of_1024", 1024, -4, -4, 256},
                                           MaxWidthCase{"half_of_1024", 1024, -2, -2, 512},
                                           MaxWidthCase{"minus_one_is_the_whole_screen", 1024, -1, -1, 1024},
                                           MaxWidthCase{"zero_stays_zero", 1024, 0, 0, 0},
                                           MaxWidthCase{"wider_than_1024_is_held_at_it", 1024, 5000, 1024, 1024},
                                           MaxWidthCase{"exactly_the_screen_width", 1024, 1024, 1024, 1024},
                                           MaxWidthCase{"just_below_the_screen_width", 1024, 1023, 1023, 1023},
                                           MaxWidthCase{"most_negative_asks_for_nothing", 1024, -32768, -32768, 0}),
                         [](const auto& row) { return std::string(row.param.name); });

// The callback holds the variable by reference, so it would report 1024 as soon as `screen`
// changes. The limit still reads 800 / 4 = 200, which shows that it is kept rather than worked out
// on reading; writing the same -4 again makes it 1024 / 4 = 256.
TEST(MaxWidth, TheScreenWidthIsReadWhenWrittenOnly) {
  int screen = 800;
  TBalloonBase balloon(nullptr, [&screen] { return screen; });
  EXPECT_EQ(balloon.EffectiveMaxWidth(), 200);  // the constructor's -4
  screen = 1024;
  EXPECT_EQ(balloon.EffectiveMaxWidth(), 200);
  balloon.SetMaxWidth(-4);
  EXPECT_EQ(balloon.EffectiveMaxWidth(), 256);
}

TEST(BalloonBase, FreshDefaults) {
  TBalloonBase balloon(nullptr, ScreenOf(1024));
  EXPECT_EQ(balloon.BorderColor(), clBlack);
  EXPECT_EQ(balloon.Color(), 8454143);
  EXPECT_EQ(balloon.MaxWidth(), -4);
  EXPECT_EQ(balloon.EffectiveMaxWidth(), 256);
  EXPECT_EQ(balloon.Operation(), boDefault);
  EXPECT_EQ(balloon.Position(), bpAboveRight);
  EXPECT_EQ(balloon.ShadowDepth(), 8);
  EXPECT_EQ(balloon.ShadowStyle(), ssShaded);
  EXPECT_EQ(balloon.Shape(), bsRoundRect);
  EXPECT_EQ(balloon.Style(), hsDefault);
  EXPECT_EQ(balloon.Font(), TBalloonFont{});
}

// Stored layouts and the flip of a balloon rely on these ordinals.
static_assert(bsRoundRect == 0 && bsRectangle == 1);
static_assert(ssShaded == 0 && ssSolid == 1);
static_assert(bpAboveLeft == 0 && bpAboveRight == 1 && bpBelowLeft == 2 && bpBelowRight == 3);
static_assert(boDefault == 0 && boNoShowMouseDown == 1 && boUseRegions == 2);
static_assert(hsDefault == 0 && hsCustom == 1 && hsSystem == 2);
// One signed byte holds depths from -128 to 127, so a negative depth stays negative when stored.
static_assert(sizeof(TBalloonPosition) == 1 && sizeof(TShadowDepth) == 1 && TShadowDepth(-1) < 0);

// The hint manager must exist before the balloon, which picks up the colour without being handed
// the manager. The second SetHintColor comes after construction and must not reach the balloon.
TEST(BalloonBase, ColorIsTheApplicationsHintColourWhenConstructed) {
  HintManager hints;
  hints.SetHintColor(0x123456);
  TBalloonBase balloon(nullptr, ScreenOf(1024));
  hints.SetHintColor(0x654321);
  EXPECT_EQ(balloon.Color(), 0x123456);
}

// There is no delete here: the QObject destructor deletes its children when `owner` leaves the
// scope.
TEST(BalloonBase, OwnerFreesIt) {
  QObject owner;
  auto* balloon = new TBalloonBase(&owner, ScreenOf(800));
  EXPECT_EQ(balloon->parent(), &owner);
}

TEST(BalloonBase, FontIsCopiedOnWrite) {
  TBalloonBase balloon(nullptr, ScreenOf(1024));
  TBalloonFont source;
  source.face = QFont(QStringLiteral("DejaVu Serif"), 14);
  source.color = clBlue;
  balloon.SetFont(source);
  source.face.setFamily(QStringLiteral("DejaVu Sans Mono"));
  source.face.setPointSize(30);
  source.color = clWhite;
  EXPECT_EQ(balloon.Font().face.family(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(balloon.Font().face.pointSize(), 14);
  EXPECT_EQ(balloon.Font().color, clBlue);
}

// The pointer is taken before the writes, so the setters have to update that same block in place.
// Each value written differs from its default (16 against 8 for the depth), so a write that failed
// to arrive would show.
TEST(BalloonBase, TheBlockShowsEveryWriteAtOnce) {
  TBalloonBase balloon(nullptr, ScreenOf(1024));
  const TBalloonSettings* block = balloon.SettingsBlock();
  balloon.SetShadowDepth(16);
  balloon.SetShadowStyle(ssSolid);
  balloon.SetShape(bsRectangle);
  balloon.SetPosition(bpBelowLeft);
  balloon.SetColor(clWhite);
  balloon.SetBorderColor(clBlue);
  EXPECT_EQ(block->ShadowDepth, 16);
  EXPECT_EQ(block->ShadowStyle, ssSolid);
  EXPECT_EQ(block->Shape, bsRectangle);
  EXPECT_EQ(block->Position, bpBelowLeft);
  EXPECT_EQ(block->Color, clWhite);
  EXPECT_EQ(block->BorderColor, clBlue);
}

// Writes of Operation and Style on a platform with and without each
// optional capability.
struct WriteRuleCase {
  const char* name;
  bool windowShape;
  bool hintFont;
  TBalloonOperation operationWritten;
  TBalloonOperation operationRead;
  THintStyle styleWritten;
  THintStyle styleRead;
};

class WriteRuleTest : public ::testing::TestWithParam<WriteRuleCase> {};

TEST_P(WriteRuleTest, FallsBackWhereTheCapabilityIsMissing) {
  const WriteRuleCase& c = GetParam();
  // The table is trimmed before the startup object takes it, since that object publishes the
  // entries the setters look at. The balloon is declared last and so goes first.
  CapabilityTable table = test_capabilities::Full();
  if (!c.windowShape) table.setWindowShape = nullptr;
  if (!c.hintFont) table.readHintFont = nullptr;
  SystemHintSettingsStartup startup(table);
  TBalloonBase balloon(nullptr, ScreenOf(1024));
  balloon.SetOperation(c.operationWritten);
  balloon.SetStyle(c.styleWritten);
  EXPECT_EQ(balloon.Operation(), c.operationRead);
  EXPECT_EQ(balloon.Style(), c.styleRead);
}

// Each capability governs one value: boUseRegions needs the window shape and hsSystem needs the
// hint font. Every other value written here is kept even with both missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteRuleTest,
    ::testing::Values(
        WriteRuleCase{"regions_and_system_with_both", true, true, boUseRegions, boUseRegions, hsSystem, hsSystem},
        WriteRuleCase{"regions_without_window_shape", false, true, boUseRegions, boDefault, hsSystem, hsSystem},
        WriteRuleCase{"system_without_hint_font", true, false, boUseRegions, boUseRegions, hsSystem, hsDefault},
        WriteRuleCase{"neither_capability", false, false, boUseRegions, boDefault, hsSystem, hsDefault},
        WriteRuleCase{"other_values_kept_without_capabilities", false, false, boNoShowMouseDown, boNoShowMouseDown,
                      hsCustom, hsCustom},
        WriteRuleCase{"default_values_kept", false, false, boDefault, boDefault, hsDefault, hsDefault}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(WriteRules, WithoutAnyStartUpBothFallBack) {
  // Both pointers must be null at the start, or the test would pass through the branch with
  // capabilities. This relies on earlier startup objects having cleared them when destroyed.
  ASSERT_EQ(SetWindowRgnProc, nullptr);
  ASSERT_EQ(RegQueryValueExProc, nullptr);
  TBalloonBase balloon(nullptr, ScreenOf(1024));
  balloon.SetOperation(boUseRegions);
  balloon.SetStyle(hsSystem);
  EXPECT_EQ(balloon.Operation(), boDefault);
  EXPECT_EQ(balloon.Style(), hsDefault);
}

}  // namespace
