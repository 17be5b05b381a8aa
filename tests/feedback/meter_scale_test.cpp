// The meter composed at a device pixel ratio of 2: in device pixels, each
// frame and bevel line two pixels thick, the bar split at device precision
// and the text rasterised at the device's resolution.
#include <gtest/gtest.h>

#include <QImage>

#include "feedback/meter_paint.h"
#include "meter_states.h"

namespace {

using namespace meter_states;

// The main window's meter with a single frame, in the font's colour, half
// done, at `scale` device pixels to the pixel.
TMeterPaintState MeterAtScale(qreal scale, int32_t completed = 50) {
  TMeterPaintState s = At(MainWindowMeter(), completed);
  s.borderStyle = bsSingle;
  s.useFontColor = true;
  s.scale = scale;
  return s;
}

TEST(MeterAtScale, TheImageIsInDevicePixelsAndCarriesTheRatio) {
  struct Case {
    qreal scale;
    QSize size;
  };
  for (const Case& c : {Case{1.0, {121, 25}}, Case{1.25, {151, 31}}, Case{1.5, {182, 38}}, Case{2.0, {242, 50}}}) {
    const QImage image = ComposeMeter(MeterAtScale(c.scale));
    EXPECT_EQ(image.size(), c.size) << c.scale;
    EXPECT_EQ(image.devicePixelRatio(), c.scale);
  }
}

TEST(MeterAtScale, FrameAndBevelLinesAreTwoDevicePixelsThickAtRatio2) {
  const QImage image = ComposeMeter(MeterAtScale(2.0, 0));
  const int y = 25;  // the middle row
  // Frame 2, then four rings: the left side of an inset bevel is shadow.
  const QColor expected[] = {kFrame, kFrame, kShadow, kShadow, kShadow, kShadow, kBack};
  for (int x = 0; x < 7; ++x) EXPECT_EQ(image.pixelColor(x, y), expected[x]) << x;
  // The right side, highlight, the same thickness.
  const int right = image.width() - 1;
  const QColor mirrored[] = {kFrame, kFrame, kHighlight, kHighlight, kHighlight, kHighlight};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(image.pixelColor(right - x, y), mirrored[x]) << x;
}

TEST(MeterAtScale, TheBarIsSplitAtDevicePrecision) {
  // Inside 6 device pixels of frame and bevel each side: 242 - 12 = 230
  // pixels of bar; 50 % fills 115 of them.
  const QImage image = ComposeMeter(MeterAtScale(2.0, 50));
  const int y = 8;  // above the text
  EXPECT_EQ(image.pixelColor(6, y), kFore);
  EXPECT_EQ(image.pixelColor(6 + 114, y), kFore);
  EXPECT_EQ(image.pixelColor(6 + 115, y), kBack);
}

TEST(MeterAtScale, TheTextIsRasterisedAtTheDevicesResolution) {
  const QImage image = ComposeMeter(MeterAtScale(2.0, 0));
  int text = 0;
  int cutBlocks = 0;  // 2 x 2 blocks holding text and background both
  for (int y = 0; y + 1 < image.height(); y += 2) {
    for (int x = 0; x + 1 < image.width(); x += 2) {
      int inBlock = 0;
      for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
        inBlock += image.pixelColor(x + d.x(), y + d.y()) == kFont;
      text += inBlock;
      cutBlocks += inBlock > 0 && inBlock < 4;
    }
  }
  EXPECT_GT(text, 100) << "« 0 % » is drawn";
  // Text drawn at the control's pixels and enlarged fills whole blocks.
  EXPECT_GT(cutBlocks, 10);
}

TEST(MeterAtScale, ATiledPictureIsScaledByWholeBlocks) {
  TMeterPaintState s = MeterAtScale(2.0, 100);
  QImage picture(2, 2, QImage::Format_RGB32);
  picture.fill(kFore);
  picture.setPixelColor(0, 0, kFont);
  s.picture = picture;
  s.bitmapDrawStyle = dsTile;
  s.showPercent = false;
  const QImage image = ComposeMeter(s);
  // The tile starts inside frame and bevel at (6, 6): its red pixel covers
  // 2 x 2 device pixels, then blue.
  EXPECT_EQ(image.pixelColor(6, 6), kFont);
  EXPECT_EQ(image.pixelColor(7, 7), kFont);
  EXPECT_EQ(image.pixelColor(8, 6), kFore);
  EXPECT_EQ(image.pixelColor(10, 6), kFont);
}

}  // namespace
