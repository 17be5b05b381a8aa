/*
 * Covers the text side of hints: splitting a hint into its short and long halves, and finding
 * which widget decides whether a hint shows and which one supplies its text. The switch and the
 * text are looked up separately, each climbing from the widget through its parents. The widgets
 * are never shown, as the lookups need just the parent chain.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "platform/hint_text.h"

namespace {

struct HalvesCase {
  const char* name;
  const char* hint;
  const char* shortHalf;
  const char* longHalf;
};

class HintHalvesTest : public ::testing::TestWithParam<HalvesCase> {};

// The first bar alone divides: "a|b|c" gives "a" and "b|c". Without a bar both halves are the
// whole text.
TEST_P(HintHalvesTest, SplitsAtTheFirstBar) {
  const QString hint = QString::fromUtf8(GetParam().hint);
  EXPECT_EQ(GetShortHint(hint), QString::fromUtf8(GetParam().shortHalf));
  EXPECT_EQ(GetLongHint(hint), QString::fromUtf8(GetParam().longHalf));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HintHalvesTest,
    ::testing::Values(HalvesCase{"both_halves", "Disque|Disque ou se trouvent", "Disque", "Disque ou se trouvent"},
                      HalvesCase{"no_bar_is_both", "Sortie du programme", "Sortie du programme", "Sortie du programme"},
                      HalvesCase{"empty", "", "", ""}, HalvesCase{"empty_short_half", "|long", "", "long"},
                      HalvesCase{"second_bar_stays_in_long_half", "a|b|c", "a", "b|c"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ShowHintTest, ControlWithoutItsOwnSwitchFollowsItsParent) {
  QWidget window;
  auto* follower = new QWidget(&window);
  auto* own = new QWidget(&window);
  SetShowHint(own, true);

  EXPECT_FALSE(ShowsHint(follower)) << "a window never given a switch shows no hints";
  SetShowHint(&window, true);
  EXPECT_TRUE(ShowsHint(follower));
  SetShowHint(&window, false);
  EXPECT_FALSE(ShowsHint(follower));
  EXPECT_TRUE(ShowsHint(own));
  EXPECT_EQ(HintSwitchOwner(follower), &window);
  EXPECT_EQ(HintSwitchOwner(own), own);

  // Giving up its own switch makes the control follow the window, which was last set to off.
  SetParentShowHint(own);
  EXPECT_FALSE(ShowsHint(own));
}

TEST(ShowHintTest, HintTextComesFromTheNearestParentThatHasOne) {
  QWidget window;
  auto* control = new QWidget(&window);
  auto* part = new QWidget(control);
  SetHint(&window, QStringLiteral("fenêtre"));
  SetHint(control, QStringLiteral("court|long"));
  EXPECT_EQ(EffectiveHint(part), QStringLiteral("court|long"));
  // An empty hint counts as none, so the search goes past the control to the window.
  SetHint(control, QString());
  EXPECT_EQ(EffectiveHint(part), QStringLiteral("fenêtre"));
}

}  // namespace
