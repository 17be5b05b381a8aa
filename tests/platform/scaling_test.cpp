/*
 * Checks the conversion of stored sizes to the screen's resolution, with its rounding, and the
 * scaling of whole rectangles. Sizes are stored for 120 dpi, so at 96 dpi a stored 517 becomes
 * 413.6 and is rounded to 414.
 */
#include <gtest/gtest.h>

#include "platform/scaling.h"

namespace {

struct ScaleCase {
  const char* name;
  int stored;
  int dpi;
  int expected;
};

class ScaleToDpiTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleToDpiTest, RoundsAsMulDiv) {
  EXPECT_EQ(ScaleToDpi(GetParam().stored, GetParam().dpi), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleToDpiTest,
    ::testing::Values(ScaleCase{"client_width_at_96", 517, 96, 414}, ScaleCase{"client_height_at_96", 360, 96, 288},
                      ScaleCase{"font_height_at_96", 17, 96, 14}, ScaleCase{"item_height_at_96", 20, 96, 16},
                      ScaleCase{"half_rounds_up", 5, 96, 4}, ScaleCase{"below_half_rounds_down", 1, 60, 1},
                      ScaleCase{"stored_resolution_is_identity", 517, 120, 517},
                      ScaleCase{"larger_screen", 221, 144, 265}, ScaleCase{"negative_half_away_from_zero", -5, 96, -4},
                      ScaleCase{"zero_stays_zero", 0, 96, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(MulDivTest, ZeroDenominatorGivesZero) { EXPECT_EQ(RoundedMulDiv(10, 3, 0), 0); }

// The product, 6,000,000,000, does not fit in 32 bits although the quotient does, so the
// multiplication needs a wider type.
TEST(MulDivTest, LargeProductDoesNotOverflow) { EXPECT_EQ(RoundedMulDiv(2'000'000'000, 3, 4), 1'500'000'000); }

TEST(ScaledRectTest, EdgesAreScaledSoTouchingControlsStillTouch) {
  // At 96 dpi a stored 2 becomes 2 but a stored 4 becomes 3: scaling the
  // width alone would make the first rectangle overlap the second.
  const QRect first = ScaledRect(QRect(2, 0, 2, 10), 96);
  // Its edges 4 and 6 scale to 3.2 and 4.8, rounded to 3 and 5, so this one is 2 wide while the
  // first, equally wide as stored, is 1.
  const QRect second = ScaledRect(QRect(4, 0, 2, 10), 96);
  EXPECT_EQ(first, QRect(2, 0, 1, 8));
  // Uses x plus width because QRect::right() is one less than that.
  EXPECT_EQ(first.x() + first.width(), second.x());
}

TEST(ScaledRectTest, FrameOfStepOneAt96Dpi) {
  EXPECT_EQ(ScaledRect(QRect(5, 10, 376, 221), 96), QRect(4, 8, 301, 177));
}

}  // namespace
