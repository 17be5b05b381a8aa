/*
 * Checks the arithmetic that lays out a balloon and sizes its window, against pixel numbers
 * written out in the cases. The geometry cases go from a window size, a corner and a shadow depth
 * to the body, the text rectangle and the pointer's three points. The size cases go the other way,
 * from a caption, a depth and a width limit to a window size. Those share a fixture whose metrics
 * also measure the expected text, so the numbers follow the font in use.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "balloon/balloon_geometry.h"

namespace {

struct GeometryCase {
  const char* name;
  TBalloonPosition position;
  int depth;
  QRect body;
  BalloonPoints points;
};

// A window of 100 x 60 pixels.
class GeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryTest, BodyTextAndPointer) {
  const GeometryCase& c = GetParam();
  const BalloonGeometry g = ComputeBalloonGeometry(QSize(100, 60), c.position, c.depth);
  EXPECT_EQ(g.BodyRect, c.body);
  EXPECT_EQ(g.TextRect, c.body.adjusted(9, 9, -9, -9));
  EXPECT_EQ(g.Points, c.points);
  // The pointer's base lies on the body's last row (above) or first row
  // (below), 21 to 41 pixels from the tip.
  const bool above = c.position == bpAboveLeft || c.position == bpAboveRight;
  EXPECT_EQ(g.Points[1].y(), above ? g.BodyRect.bottom() : g.BodyRect.top());
  EXPECT_EQ(std::abs(g.Points[1].x() - g.Points[0].x()), 21);
  EXPECT_EQ(std::abs(g.Points[2].x() - g.Points[0].x()), 41);
}

// Right and bottom are one past the last pixel, so r = 85 and b = 41 make a body whose last column
// is 84 and whose last row, where the pointer's base lies, is 40.
#define ROW(name, pos, d, l, t, r, b, x0, y0, x1, y1, x2, y2) \
  GeometryCase { \
    name, pos, d, RectLTRB(l, t, r, b), { QPoint(x0, y0), QPoint(x1, y1), QPoint(x2, y2) } \
  }

// The depth comes off the right and bottom first: at depth 8 the 100 x 60 window leaves 92 x 52,
// the above-left tip lands on (92, 52), and the body gives up 15 columns and 19 rows to end at 77
// and 33.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeometryTest,
    ::testing::Values(ROW("above_left_d0", bpAboveLeft, 0, 0, 0, 85, 41, 100, 60, 79, 40, 59, 40),
                      ROW("above_right_d0", bpAboveRight, 0, 15, 0, 100, 41, 0, 60, 21, 40, 41, 40),
                      ROW("below_left_d0", bpBelowLeft, 0, 0, 19, 85, 60, 100, 0, 79, 19, 59, 19),
                      ROW("below_right_d0", bpBelowRight, 0, 15, 19, 100, 60, 0, 0, 21, 19, 41, 19),
                      ROW("above_left_d8", bpAboveLeft, 8, 0, 0, 77, 33, 92, 52, 71, 32, 51, 32),
                      ROW("above_right_d8", bpAboveRight, 8, 15, 0, 92, 33, 0, 52, 21, 32, 41, 32),
                      ROW("below_left_d8", bpBelowLeft, 8, 0, 19, 77, 52, 92, 0, 71, 19, 51, 19),
                      ROW("below_right_d8", bpBelowRight, 8, 15, 19, 92, 52, 0, 0, 21, 19, 41, 19),
                      ROW("above_left_d16", bpAboveLeft, 16, 0, 0, 69, 25, 84, 44, 63, 24, 43, 24),
                      ROW("above_right_d16", bpAboveRight, 16, 15, 0, 84, 25, 0, 44, 21, 24, 41, 24),
                      ROW("below_left_d16", bpBelowLeft, 16, 0, 19, 69, 44, 84, 0, 63, 19, 43, 19),
                      ROW("below_right_d16", bpBelowRight, 16, 15, 19, 84, 44, 0, 0, 21, 19, 41, 19)),
    [](const auto& row) { return std::string(row.param.name); });

#undef ROW

// The deepest shadow of the cases leaves the narrowest body. With the pointer on the left, the
// body starts at 15 and ends at 15 + 28 = 43, just past the base's far point at 41.
TEST(Geometry, NarrowestWindowKeepsThePointerBaseOnTheBody) {
  for (const TBalloonPosition position : {bpAboveLeft, bpAboveRight, bpBelowLeft, bpBelowRight}) {
    const BalloonGeometry g = ComputeBalloonGeometry(QSize(kBalloonMinWidth, 50), position, 16);
    EXPECT_EQ(g.BodyRect.width(), 28);
    for (const QPoint& base : {g.Points[1], g.Points[2]}) {
      EXPECT_GE(base.x(), g.BodyRect.left()) << int(position);
      EXPECT_LE(base.x(), g.BodyRect.left() + g.BodyRect.width()) << int(position);
    }
  }
}

struct WidthLimitCase {
  const char* name;
  int effectiveMaxWidth;
  int cursorX;
  int screenWidth;
  int limit;
};

// The room is the wider side of the mouse: at column 10 of 1024 the sides are 10 and 1014, so a
// setting of 1024 is cut to 1014.
TEST(WidthLimit, TheSmallerOfTheSettingAndTheRoomBesideTheMouse) {
  const WidthLimitCase cases[] = {
      {"setting narrower than the room", 256, 512, 1024, 256},
      {"mouse in the middle allows half the screen", 1024, 512, 1024, 512},
      {"mouse near the left edge: the right side decides", 1024, 10, 1024, 1014},
      {"mouse near the right edge: the left side decides", 1024, 1014, 1024, 1014},
      {"mouse on the left edge", 1024, 0, 1024, 1024},
      {"mouse on the right edge", 1024, 1023, 1024, 1023},
      {"zero setting", 0, 512, 1024, 0},
  };
  for (const WidthLimitCase& c : cases)
    EXPECT_EQ(BalloonWidthLimit(c.effectiveMaxWidth, c.cursorX, c.screenWidth), c.limit) << c.name;
}

class SizeTest : public ::testing::Test {
 protected:
  // The comma sets the pixel size before the metrics are built, since QFontMetrics does not follow
  // later changes to the font. It also needs font declared ahead of metrics, because members are
  // initialised in declaration order.
  SizeTest() : font(QStringLiteral("DejaVu Sans")), metrics((font.setPixelSize(13), font)) {}
  QRect Measure(const QString& text, int width) const {
    // The zero height does not clip. Lines break between words only, so a word wider than the
    // width makes the result wider than asked.
    return metrics.boundingRect(QRect(0, 0, width, 0), Qt::TextWordWrap, text);
  }
  QFont font;
  QFontMetrics metrics;
};

TEST_F(SizeTest, ShortCaptionsGiveTheMinimumWidth) {
  for (const int depth : {0, 8, 16}) {
    for (const QString& caption : {QString(), QStringLiteral("a")}) {
      // Short is what fits inside the minimum beside the margins; a font
      // with a wider "a" (FreeType's full hinting, as offscreen on Windows)
      // makes "a" long at the deepest shadow.
      if (Measure(caption, 1000).width() + depth + kBalloonExtraWidth > kBalloonMinWidth) continue;
      const QSize size = BalloonWindowSize(metrics, caption, depth, 1000);
      EXPECT_EQ(size.width(), kBalloonMinWidth) << depth;
      EXPECT_EQ(size.height(), Measure(QStringLiteral("a"), 1000).height() + depth + kBalloonExtraHeight) << depth;
    }
  }
}

TEST_F(SizeTest, WindowIsTheTextPlusMarginsAndShadow) {
  const QString caption = QStringLiteral("Choisissez le champ des numéros");
  const QRect text = Measure(caption, 10000);
  ASSERT_EQ(text.height(), Measure(QStringLiteral("a"), 1000).height());  // one line
  for (const int depth : {0, 8, 16}) {
    const QSize size = BalloonWindowSize(metrics, caption, depth, 10000);
    EXPECT_EQ(size, QSize(text.width() + 33 + depth, text.height() + 38 + depth)) << depth;
  }
}

TEST_F(SizeTest, TextWrapsWithinTheLimitLessTheMargins) {
  const QString caption = QStringLiteral("Un conseil assez long pour tenir sur plusieurs lignes de la bulle");
  for (const int depth : {0, 16}) {
    const QSize size = BalloonWindowSize(metrics, caption, depth, 200);
    EXPECT_LE(size.width(), 200) << depth;
    EXPECT_GT(size.height(), 2 * metrics.height() + 38 + depth) << depth;
    // The wrap width is the limit less 33 and the depth: 167 at depth 0, 151 at depth 16. The
    // window then follows the widest wrapped line, which may leave it narrower than 200.
    const QRect text = Measure(caption, 200 - 33 - depth);
    EXPECT_EQ(size, QSize(text.width() + 33 + depth, text.height() + 38 + depth));
  }
}

TEST_F(SizeTest, AmpersandIsMeasuredAsText) {
  const QSize plain = BalloonWindowSize(metrics, QStringLiteral("Fichier&Champ&Préfixe&Après"), 0, 10000);
  const QSize without = BalloonWindowSize(metrics, QStringLiteral("FichierChampPréfixeAprès"), 0, 10000);
  // If the ampersand were read as a shortcut mark it would be dropped, and the two widths would be
  // equal.
  EXPECT_GT(plain.width(), without.width());
}

TEST_F(SizeTest, AWordWiderThanTheLimitWidensTheWindowToHoldIt) {
  const QString word = QStringLiteral("Anticonstitutionnellement");
  const int wordWidth = Measure(word, 10000).width();
  const QSize size = BalloonWindowSize(metrics, word, 8, 100);
  // Without this the word might fit the limit and the case would prove nothing; 41 is the 33 of
  // the margins plus the depth of 8.
  ASSERT_GT(wordWidth + 41, 100);
  EXPECT_EQ(size.width(), wordWidth + 41);
  EXPECT_EQ(size.height(), Measure(word, 10000).height() + 46);
}

TEST_F(SizeTest, ZeroLimitPutsEachWordOnItsOwnLine) {
  const QSize size = BalloonWindowSize(metrics, QStringLiteral("un deux trois"), 0, 0);
  EXPECT_EQ(size.height(), Measure(QStringLiteral("un\ndeux\ntrois"), 10000).height() + 38);
  EXPECT_EQ(size.width(), std::max(Measure(QStringLiteral("un\ndeux\ntrois"), 10000).width() + 33, kBalloonMinWidth));
}

}  // namespace
