/*
 * Checks how a bevel box is built, painted and allowed for in layout. The first tests look at the
 * four lines computed for a rectangle, the next ones paint a box into a small image and sample its
 * pixels, and the last places a child inside a panel's bevel. Expected tones come from the button
 * shadow and highlight colours at run time, so they follow the desktop's palette.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/bevel_paint.h"
#include "platform/tpanel.h"

namespace {

// `name` also becomes the suffix of the generated test's name, so it may hold only letters, digits
// and underscores.
struct BevelCase {
  const char* name;
  TBevelStyle style;
  TColor topLeft;
  TColor bottomRight;
};

class BevelBoxTest : public ::testing::TestWithParam<BevelCase> {};

TEST_P(BevelBoxTest, TopAndLeftInOneToneBottomAndRightInTheOther) {
  // The lines come in the order top, left, bottom, right. A 10 x 6 box ends at column 9 and row 5,
  // since both ends of a line are drawn.
  const auto lines = BevelBoxLines(QRect(0, 0, 10, 6), GetParam().style);
  EXPECT_EQ(lines[0].line, QLine(0, 0, 9, 0));
  EXPECT_EQ(lines[1].line, QLine(0, 0, 0, 5));
  EXPECT_EQ(lines[2].line, QLine(0, 5, 9, 5));
  EXPECT_EQ(lines[3].line, QLine(9, 0, 9, 5));
  EXPECT_EQ(lines[0].color, GetParam().topLeft);
  EXPECT_EQ(lines[1].color, GetParam().topLeft);
  EXPECT_EQ(lines[2].color, GetParam().bottomRight);
  EXPECT_EQ(lines[3].color, GetParam().bottomRight);
}

INSTANTIATE_TEST_SUITE_P(Styles, BevelBoxTest,
                         ::testing::Values(BevelCase{"lowered", TBevelStyle::bsLowered, clBtnShadow, clBtnHighlight},
                                           BevelCase{"raised", TBevelStyle::bsRaised, clBtnHighlight, clBtnShadow}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(BevelPaintTest, ALoweredBoxLeavesItsInsideUntouched) {
  QImage picture(10, 6, QImage::Format_RGB32);
  picture.fill(Qt::magenta);
  {
    // The painter's scope closes before any pixel is read, so that painting is finished by then.
    QPainter painter(&picture);
    PaintBevelBox(painter, picture.rect(), TBevelStyle::bsLowered);
  }
  const QColor shadow = ColorToQColor(clBtnShadow);
  const QColor highlight = ColorToQColor(clBtnHighlight);
  // Were both tones equal in this palette, the checks below could not tell one edge from the
  // other.
  ASSERT_NE(shadow, highlight);
  // Samples lie in the middle of an edge: at the corners two lines meet, and the colour would
  // depend on which is drawn last.
  EXPECT_EQ(picture.pixel(4, 0), shadow.rgb());
  EXPECT_EQ(picture.pixel(0, 3), shadow.rgb());
  EXPECT_EQ(picture.pixel(4, 5), highlight.rgb());
  EXPECT_EQ(picture.pixel(9, 3), highlight.rgb());
  EXPECT_EQ(picture.pixel(4, 3), QColor(Qt::magenta).rgb());
}

// A frame on a background as light as its highlight (a modern desktop's
// grey under a white highlight) keeps all four edges to the eye: the faint
// ones take the shadow's colour. On a background both show on, each line
// keeps its own colour.
TEST(BevelPaintTest, EveryEdgeShowsOnTheBackgroundItLiesOn) {
  const QColor shadow = ColorToQColor(clBtnShadow);
  const QColor highlight = ColorToQColor(clBtnHighlight);
  struct Case {
    const char* name;
    QColor background;
    QColor bottomEdge;
  };
  // darker(106) divides the brightness by 1.06, so the highlight barely stands out and gives way
  // to the shadow. darker(150) divides it by 1.5, from 192 to 128, and the highlight stays.
  const Case cases[] = {
      {"as light as the highlight", highlight.darker(106), shadow},
      {"a darker grey", QColor(0x80, 0x80, 0xC0).darker(150), highlight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage picture(10, 6, QImage::Format_RGB32);
    picture.fill(c.background);
    {
      QPainter painter(&picture);
      PaintBevelBox(painter, picture.rect(), TBevelStyle::bsLowered, c.background);
    }
    EXPECT_EQ(picture.pixel(4, 0), shadow.rgb()) << "top";
    EXPECT_EQ(picture.pixel(4, 5), c.bottomEdge.rgb()) << "bottom";
    EXPECT_EQ(picture.pixel(9, 3), c.bottomEdge.rgb()) << "right";
    // Asks the visibility rule about the colour actually drawn, so the substitute tone is held to
    // the same measure.
    EXPECT_FALSE(TooFaintOn(QColor(picture.pixel(4, 5)), c.background));
  }
}

TEST(PanelLayoutTest, AChildAlignedToTheBottomStaysInsideTheBevel) {
  // The bevel takes one pixel a side: width 517 - 2 = 515, and top 33 - 1 - 25 = 7. In the second
  // case, 414 - 2 = 412 and 26 - 1 - 20 = 5.
  EXPECT_EQ(AlignedBottomInPanel(QSize(517, 33), 25), QRect(1, 7, 515, 25));
  EXPECT_EQ(AlignedBottomInPanel(QSize(414, 26), 20), QRect(1, 5, 412, 20));
}

}  // namespace
