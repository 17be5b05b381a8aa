/*
 * ComposeMeter turns a paint state into an image, and these tests read its pixels back to see
 * where bar, bevel, frame, text and picture ended up. They start from the main window's meter, 121
 * x 25 with two bevel rings, set a count with At and change single fields before composing. Bar
 * tests turn the text off so that each pixel of the inner area has one known colour. Text tests
 * look for colours that only text can bring into a part. TileDraw is also tested alone, on a
 * canvas of its own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QImage>

#include "feedback/meter_paint.h"
#include "meter_states.h"
#include "platform/rect_edges.h"

namespace {

using namespace meter_states;

// Works on a copy, so the caller's state is unchanged. It turns off the percentage only; a caption
// would still be drawn.
TMeterPaintState WithoutText(TMeterPaintState s) {
  s.showPercent = false;
  return s;
}

QColor Pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// Whether every pixel of `r` satisfies `test`.
bool AllOf(const QImage& image, const QRect& r, const std::function<bool(QColor)>& test) {
  // QRect's right() and bottom() are the last column and row inside it, hence <=. An empty
  // rectangle runs no pass and so satisfies any test, which suits cases where a bar of length 0
  // has no pixels to look at.
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (!test(Pixel(image, x, y))) return false;
  return true;
}

bool AllIn(const QImage& image, const QRect& r, const QColor& colour) {
  return AllOf(image, r, [&](QColor c) { return c == colour; });
}

// Gives 0 for an empty rectangle, so a check for more than 0 can't pass by looking at nothing.
int Count(const QImage& image, const QRect& r, const QColor& colour) {
  int count = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) count += Pixel(image, x, y) == colour;
  return count;
}

// Where the text shows: inside `filled` the pixels not in the fill colour,
// inside `empty` those not in the back colour.
using Mask = std::vector<std::vector<bool>>;
Mask TextMask(const QImage& image, const QRect& filled, const QRect& empty, const QColor& fillColour,
              const QColor& emptyColour) {
  // Rows come first, so it is read as mask[y][x]. Pixels outside both rectangles, such as the
  // bevel, stay false and have no part in a comparison of masks.
  Mask mask(image.height(), std::vector<bool>(image.width(), false));
  auto mark = [&](const QRect& r, const QColor& ground) {
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) mask[y][x] = Pixel(image, x, y) != ground;
  };
  mark(filled, fillColour);
  mark(empty, emptyColour);
  return mask;
}

// The 121 x 25 meter less two bevel rings on each side: 117 x 21. RectLTRB takes right and bottom
// as the first column and row outside.
const QRect kMainInner = RectLTRB(2, 2, 119, 23);

TEST(ComposeMeter, MainWindowMeterBarIsCompletedTimes117DivTotal) {
  struct Case {
    const char* name;
    int32_t completed;
    int32_t total;
    int length;
  };
  const Case cases[] = {
      {"nothing done", 0, 100, 0},
      {"thirty percent", 30, 100, 35},
      {"one of seven", 1, 7, 16},
      {"all done", 100, 100, 117},
      {"fifty million of sixty million", 50'000'000, 60'000'000, 97},
      {"negative count", -3, 100, 0},
  };
  for (const Case& c : cases) {
    TMeterPaintState s = WithoutText(MainWindowMeter());
    s.total = c.total;
    const QImage image = ComposeMeter(At(s, c.completed));
    // The first column after the bar: 30 of 100 gives 2 + 35 = 37. With length 0 the split is at
    // 2, the first check has no pixels, and the second covers the whole inner area.
    const int split = kMainInner.left() + c.length;
    EXPECT_TRUE(AllIn(image, RectLTRB(kMainInner.left(), 2, split, 23), kFore)) << c.name;
    EXPECT_TRUE(AllIn(image, RectLTRB(split, 2, ExclusiveRight(kMainInner), 23), kBack)) << c.name;
  }
}

TEST(ComposeMeter, BevelRingsHaveTheirColoursAtTheCorners) {
  struct Case {
    const char* name;
    TBevelType type;
    QColor belowRight;
    QColor aboveLeft;
  };
  const Case cases[] = {
      {"inset: light below and right", btInset, kHighlight, kShadow},
      {"raised: dark below and right", btRaised, kShadow, kHighlight},
  };
  for (const Case& c : cases) {
    TMeterPaintState s = MainWindowMeter();
    s.bevelType = c.type;
    const QImage image = ComposeMeter(s);
    for (int ring = 0; ring < 2; ++ring) {
      // Ring 0 lies on the image's outer edge, whose last column is 120 and last row 24; ring 1 is
      // one pixel further in. Where the two colours meet, the bottom-left corner belongs to the
      // below-right colour and the top-right corner to the above-left one.
      const int left = ring, top = ring, right = 120 - ring, bottom = 24 - ring;
      EXPECT_EQ(Pixel(image, left, bottom), c.belowRight) << c.name << " bottom-left " << ring;
      EXPECT_EQ(Pixel(image, right, bottom), c.belowRight) << c.name << " bottom-right " << ring;
      EXPECT_EQ(Pixel(image, right, 12), c.belowRight) << c.name << " right edge " << ring;
      EXPECT_EQ(Pixel(image, left, top), c.aboveLeft) << c.name << " top-left " << ring;
      EXPECT_EQ(Pixel(image, right, top), c.aboveLeft) << c.name << " top-right " << ring;
      EXPECT_EQ(Pixel(image, left, 12), c.aboveLeft) << c.name << " left edge " << ring;
    }
    EXPECT_EQ(Pixel(image, 2, 2), kBack) << c.name << " inner area starts 2 in";
  }
}

// The frame takes 1 pixel on each side and the bevel as many as its depth, so frame and two rings
// give 3. With btNone the depth is ignored and takes no room.
TEST(ComposeMeter, FrameAndBevelPlaceTheInnerArea) {
  struct Case {
    const char* name;
    TBorderStyle border;
    TBevelDepth depth;
    TBevelType type;
    int inset;
  };
  const Case cases[] = {
      {"frame and two rings start 3 in", bsSingle, 2, btInset, 3},
      {"no bevel rings", bsNone, 0, btInset, 0},
      {"bevel type none", bsNone, 2, btNone, 0},
      {"frame alone", bsSingle, 0, btNone, 1},
  };
  for (const Case& c : cases) {
    TMeterPaintState s = WithoutText(MainWindowMeter());
    s.borderStyle = c.border;
    s.bevelDepth = c.depth;
    s.bevelType = c.type;
    // At 100 percent the bar is the whole inner area, which makes that area visible as one colour.
    const QImage image = ComposeMeter(At(s, 100));
    const QRect inner = RectLTRB(c.inset, c.inset, 121 - c.inset, 25 - c.inset);
    EXPECT_TRUE(AllIn(image, inner, kFore)) << c.name;
    // Counted over the whole image, so that fore-coloured pixels outside the inner area fail as
    // well. An inset of 3 leaves 115 x 19, or 2185 pixels.
    EXPECT_EQ(Count(image, RectLTRB(0, 0, 121, 25), kFore), inner.width() * inner.height()) << c.name;
    if (c.border == bsSingle) {
      EXPECT_EQ(Pixel(image, 0, 0), kFrame) << c.name;
      EXPECT_EQ(Pixel(image, 120, 24), kFrame) << c.name;
      EXPECT_EQ(Pixel(image, 60, 24), kFrame) << c.name;
    }
  }
}

TEST(ComposeMeter, FourDirectionsAtThirtyPercent) {
  struct Case {
    const char* name;
    TMeterDirection direction;
    QRect filled;
  };
  // Inner area 117 x 21: 30 % is 35 columns or 6 rows.
  const Case cases[] = {
      {"left to right", mdLeftToRight, RectLTRB(2, 2, 37, 23)},
      {"right to left fills the right end", mdRightToLeft, RectLTRB(84, 2, 119, 23)},
      {"top to bottom", mdTopToBottom, RectLTRB(2, 2, 119, 8)},
      {"bottom to top rises from the bottom", mdBottomToTop, RectLTRB(2, 17, 119, 23)},
  };
  for (const Case& c : cases) {
    TMeterPaintState s = WithoutText(MainWindowMeter());
    s.direction = c.direction;
    const QImage image = ComposeMeter(At(s, 30));
    EXPECT_TRUE(AllIn(image, c.filled, kFore)) << c.name;
    // The check above proves that the filled part is full; the count proves that no bar pixel lies
    // elsewhere. Left to right, that is 35 * 21 = 735 pixels of 2457, and the other 1722 must be
    // in the back colour.
    EXPECT_EQ(Count(image, kMainInner, kFore), c.filled.width() * c.filled.height()) << c.name;
    EXPECT_EQ(Count(image, kMainInner, kBack),
              kMainInner.width() * kMainInner.height() - c.filled.width() * c.filled.height())
        << c.name;
  }
}

TEST(ComposeMeter, TextShowsInTheOtherPartsColourOnEitherSideOfTheEdge) {
  // At 50 % the edge is at x = 60, under the middle of the centred text.
  const TMeterPaintState half = At(MainWindowMeter(), 50);
  const QImage image = ComposeMeter(half);
  // 117 * 50 / 100 is 58, and 2 + 58 gives the edge at 60.
  const QRect filled = RectLTRB(2, 2, 60, 23), empty = RectLTRB(60, 2, 119, 23);
  EXPECT_GT(Count(image, filled, kBack), 0) << "back-coloured text over the bar";
  // No third colour is allowed, so text with smoothed, blended edges would fail here. The masks
  // below rely on this too, as they take each pixel that differs from the ground as text.
  EXPECT_TRUE(AllOf(image, filled, [](QColor c) { return c == kFore || c == kBack; }));
  EXPECT_GT(Count(image, empty, kFore), 0) << "fore-coloured text over the empty part";
  EXPECT_TRUE(AllOf(image, empty, [](QColor c) { return c == kFore || c == kBack; }));

  // The two clipped passes add up to the one text that 0 % shows whole, once
  // the text is the same.
  TMeterPaintState none = At(MainWindowMeter(), 0);
  none.caption = "50%";
  const QImage whole = ComposeMeter(none);
  // At 0 percent the filled rectangle has no width, so the whole inner area is measured against
  // the back colour. The masks hold only where text lies, which lets text in two colours be
  // compared with text in one.
  EXPECT_EQ(TextMask(image, filled, empty, kFore, kBack),
            TextMask(whole, RectLTRB(2, 2, 2, 23), kMainInner, kFore, kBack));
}

TEST(ComposeMeter, UseFontColorDrawsBothPassesInTheFontColour) {
  TMeterPaintState s = At(MainWindowMeter(), 50);
  s.useFontColor = true;
  const QImage image = ComposeMeter(s);
  EXPECT_GT(Count(image, RectLTRB(2, 2, 60, 23), kFont), 0);
  EXPECT_GT(Count(image, RectLTRB(60, 2, 119, 23), kFont), 0);
  // Without useFontColor the text over the bar would be in the back colour and the text beside it
  // in the fore colour. Finding neither shows that both passes changed colour.
  EXPECT_EQ(Count(image, RectLTRB(2, 2, 60, 23), kBack), 0);
  EXPECT_EQ(Count(image, RectLTRB(60, 2, 119, 23), kFore), 0);
}

TEST(ComposeMeter, NoneAndAllShowTheWholeTextInOnePartsColours) {
  const QImage none = ComposeMeter(At(MainWindowMeter(), 0));
  EXPECT_GT(Count(none, kMainInner, kFore), 0) << "text over the empty part";
  EXPECT_TRUE(AllOf(none, kMainInner, [](QColor c) { return c == kFore || c == kBack; }));

  const QImage all = ComposeMeter(At(MainWindowMeter(), 100));
  EXPECT_GT(Count(all, kMainInner, kBack), 0) << "text over the bar";
  EXPECT_TRUE(AllOf(all, kMainInner, [](QColor c) { return c == kFore || c == kBack; }));
  // An empty meter with its text shows the same two colours. The larger share of the fore colour
  // tells that here the bar is the ground and the back colour is the text.
  EXPECT_GT(Count(all, kMainInner, kFore), Count(all, kMainInner, kBack));
}

TEST(ComposeMeter, CaptionReplacesThePercentWhateverShowPercentSays) {
  TMeterPaintState captioned = At(MainWindowMeter(), 0);
  captioned.caption = "Copie";
  TMeterPaintState captionedNoPercent = captioned;
  captionedNoPercent.showPercent = false;
  const QImage a = ComposeMeter(captioned);
  const QImage b = ComposeMeter(captionedNoPercent);
  const QImage percent = ComposeMeter(At(MainWindowMeter(), 0));
  EXPECT_EQ(a, b);
  // Guards the comparison above: two images that both ignored the caption would be equal as well.
  EXPECT_NE(a, percent);
  EXPECT_GT(Count(a, kMainInner, kFore), 0);
}

TEST(ComposeMeter, TextIsCentredOnHalfTheWidth) {
  TMeterPaintState s = At(MainWindowMeter(), 0);
  // One letter repeated, so the drawn pixels are balanced around the middle of the text.
  s.caption = "IIIIIIII";
  const QImage image = ComposeMeter(s);
  int first = -1, last = -1;
  for (int x = 0; x < 121; ++x) {
    for (int y = 2; y < 23; ++y) {
      // Columns are visited from left to right, so the first hit stays in first and last ends at
      // the rightmost column with text.
      if (Pixel(image, x, y) != kFore) continue;
      if (first < 0) first = x;
      last = x;
    }
  }
  // Still -1 if no text was drawn, in which case the middle worked out below would mean nothing.
  ASSERT_GE(first, 0);
  // Column 60 is the middle of the whole 121-pixel width. The tolerance leaves room for blank
  // space at the sides of the letters.
  EXPECT_NEAR((first + last) / 2.0, 60, 1.5);
}

TEST(ComposeMeter, ShowPercentOffWithoutCaptionDrawsOnlyTheBar) {
  TMeterPaintState s = At(MainWindowMeter(), 30);
  s.showPercent = false;
  const QImage image = ComposeMeter(s);
  EXPECT_TRUE(AllIn(image, RectLTRB(2, 2, 37, 23), kFore));
  EXPECT_TRUE(AllIn(image, RectLTRB(37, 2, 119, 23), kBack));
}

TEST(ComposeMeter, NegativePercentShowsItsMinusSign) {
  TMeterPaintState minus = At(MainWindowMeter(), -3);
  TMeterPaintState spelled = At(MainWindowMeter(), 0);
  spelled.caption = "-3%";
  // A count of -3 draws no bar, just like 0, so with the same text the two images must agree in
  // every pixel.
  EXPECT_EQ(ComposeMeter(minus), ComposeMeter(spelled));
}

// A frame and ten rings need 11 pixels on each side, 22 in all, which each of these sizes lacks in
// at least one dimension. The frame must still reach both corners, whatever the count.
TEST(ComposeMeter, TooSmallForFrameAndBevelDrawsWhatFits) {
  struct Case {
    const char* name;
    int width;
    int height;
  };
  const Case cases[] = {{"0 x 0", 0, 0},   {"1 x 1", 1, 1},   {"3 x 3", 3, 3},
                        {"4 x 25", 4, 25}, {"25 x 4", 25, 4}, {"7 x 7", 7, 7}};
  for (const Case& c : cases) {
    for (int32_t completed : {0, 50, 100}) {
      TMeterPaintState s = At(MainWindowMeter(), completed);
      s.width = c.width;
      s.height = c.height;
      s.borderStyle = bsSingle;
      s.bevelDepth = 10;
      const QImage image = ComposeMeter(s);
      // An image without size is null and has no pixels, so the corner checks below must be
      // skipped.
      if (c.width == 0) {
        EXPECT_TRUE(image.isNull()) << c.name;
        continue;
      }
      ASSERT_EQ(image.size(), QSize(c.width, c.height)) << c.name;
      EXPECT_EQ(Pixel(image, 0, 0), kFrame) << c.name << " frame still drawn";
      EXPECT_EQ(Pixel(image, c.width - 1, c.height - 1), kFrame) << c.name;
    }
  }
}

// A picture whose every pixel tells where it came from.
QImage CoordinatePicture(int w, int h) {
  QImage picture(w, h, QImage::Format_RGB32);
  // Red carries the column and green the row, in steps of 8. A colour component ends at 255, so
  // this works for pictures up to 32 pixels a side.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) picture.setPixelColor(x, y, QColor(x * 8, y * 8, 100));
  return picture;
}

TEST(TileDraw, SixteenBySixteenOverHundredByTwenty) {
  const QImage picture = CoordinatePicture(16, 16);
  QImage canvas(110, 30, QImage::Format_RGB32);
  // The picture has blue 100 in each pixel, so this colour can't come from it and shows where
  // nothing was drawn.
  const QColor untouched(1, 2, 3);
  canvas.fill(untouched);
  // Off the canvas corner and smaller than the canvas: tiling must start at the rectangle's own
  // corner and must not spill over any side. At 100 x 20 the last column and row of tiles are cut
  // to 4 pixels.
  const QRect r = RectLTRB(3, 5, 103, 25);
  TileDraw(canvas, picture, r);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 110; ++x) {
      const bool inside = r.contains(x, y);
      const QColor expected = inside ? picture.pixelColor((x - r.left()) % 16, (y - r.top()) % 16) : untouched;
      ASSERT_EQ(Pixel(canvas, x, y), expected) << "at " << x << "," << y;
    }
  }
}

TEST(TileDraw, EmptyRectangleOrPictureDrawsNothing) {
  QImage canvas(20, 20, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  // QImage copies share their pixels until one of them is written to, so this keeps the state
  // before the calls.
  const QImage before = canvas;
  // Left and right are both 5, so the rectangle has height but no width. The next call has room
  // but a null picture, whose size of 0 gives no tile to step by.
  TileDraw(canvas, CoordinatePicture(4, 4), RectLTRB(5, 5, 5, 15));
  TileDraw(canvas, QImage(), RectLTRB(0, 0, 20, 20));
  EXPECT_EQ(canvas, before);
}

// The text is turned off so that each pixel of the inner area comes from the picture or the back
// colour.
TMeterPaintState WithPicture(TMeterPaintState s, TBitmapDrawStyle style, const QImage& picture) {
  s.picture = picture;
  s.bitmapDrawStyle = style;
  return WithoutText(s);
}

// dsTile shows the picture in the bar alone and leaves the rest in the back colour. dsTileInvert
// covers the whole inner area and inverts the part not yet done, so at 0 percent all of it is
// inverted and at 100 none.
TEST(ComposeMeter, PictureStyles) {
  const QImage picture = CoordinatePicture(16, 16);
  // Tiles are counted from the inner area's corner at 2, 2, not from the image's, and the pattern
  // runs on across the edge of the bar.
  auto tiled = [&](int x, int y) { return picture.pixelColor((x - 2) % 16, (y - 2) % 16); };
  auto inverted = [&](int x, int y) {
    const QColor c = tiled(x, y);
    return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
  };
  struct Case {
    const char* name;
    TBitmapDrawStyle style;
    int32_t completed;
    std::function<QColor(int, int)> filled;  // expected pixel in the filled part
    std::function<QColor(int, int)> empty;   // and in the rest
  };
  const Case cases[] = {
      {"dsTile at 30 %", dsTile, 30, tiled, [](int, int) { return kBack; }},
      {"dsTileInvert at 0 % inverts it all", dsTileInvert, 0, tiled, inverted},
      {"dsTileInvert at 30 %", dsTileInvert, 30, tiled, inverted},
      {"dsTileInvert at 100 % inverts nothing", dsTileInvert, 100, tiled, inverted},
  };
  for (const Case& c : cases) {
    const QImage image = ComposeMeter(WithPicture(At(MainWindowMeter(), c.completed), c.style, picture));
    // Takes the edge from the same BarLength that the geometry tests check: at 30 percent, 2 + 35
    // = 37.
    const int split = 2 + BarLength(c.completed, 100, 117);
    for (int y = 2; y < 23; ++y) {
      for (int x = 2; x < 119; ++x) {
        const QColor expected = x < split ? c.filled(x, y) : c.empty(x, y);
        ASSERT_EQ(Pixel(image, x, y), expected) << c.name << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(Pixel(image, 1, 1), kShadow) << c.name << " bevel kept";
  }
}

TEST(ComposeMeter, StretchedPictureFillsOnlyTheBar) {
  QImage picture(2, 1, QImage::Format_RGB32);
  picture.setPixelColor(0, 0, Qt::red);
  picture.setPixelColor(1, 0, Qt::green);
  const QImage image = ComposeMeter(WithPicture(At(MainWindowMeter(), 30), dsStretch, picture));
  // The bar is 35 columns wide, so each of the two picture pixels covers 17.5. Column 19 lies on
  // the border between them and is left out of both checks; all other columns must be pure red or
  // green, with no blending.
  EXPECT_TRUE(AllIn(image, RectLTRB(2, 2, 19, 23), Qt::red));
  EXPECT_TRUE(AllIn(image, RectLTRB(20, 2, 37, 23), Qt::green));
  EXPECT_TRUE(AllIn(image, RectLTRB(37, 2, 119, 23), kBack));
}

// Over a picture the text has the font colour on both sides of the edge although useFontColor is
// not set here. The last check makes sure that no pass in the back colour is drawn over the bar.
TEST(ComposeMeter, PictureTextIsOneFontColouredPassOverTheBar) {
  const QImage picture = CoordinatePicture(16, 16);
  TMeterPaintState s = At(MainWindowMeter(), 50);
  s.picture = picture;
  s.bitmapDrawStyle = dsTile;
  const QImage image = ComposeMeter(s);
  EXPECT_GT(Count(image, RectLTRB(2, 2, 60, 23), kFont), 0);
  EXPECT_GT(Count(image, RectLTRB(60, 2, 119, 23), kFont), 0);
  EXPECT_EQ(Count(image, RectLTRB(2, 2, 60, 23), kBack), 0);
}

}  // namespace
