// The balloon composed at twice the window's pixels, as a screen at a device
// pixel ratio of 2 shows it: a few named pixels of each part.
#include <gtest/gtest.h>

#include <QFontInfo>

#include "balloon/balloon_painting.h"
#include "balloon/balloon_region.h"
#include "balloon/balloon_scale.h"
#include "balloon/shadow_pattern.h"
#include "balloon_pictures.h"

namespace {

using namespace balloon_pictures;

constexpr qreal kScale = 2.0;
constexpr int kDepth = 8;

// A background whose every device pixel differs from its neighbours, so that
// a background enlarged from window pixels would show.
QImage DeviceBackground() {
  const QSize size = DeviceSize(kWindow, kScale);
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(60 + (x % 2) * 100, 60 + (y % 2) * 100, 200));
  return image;
}

// The tip at the bottom-right, the body above.
BalloonPicture Picture(TBalloonShadowStyle style, TBalloonShape shape = bsRoundRect) {
  return balloon_pictures::Picture(bpAboveLeft, kDepth, style, shape);
}

TEST(ComposeBalloonAtScale, TheCanvasIsInDevicePixelsAndCarriesTheRatio) {
  const QImage image = ComposeBalloonAtScale(DeviceBackground(), kWindow, kScale, Picture(ssSolid),
                                             MakeShadowPattern());
  EXPECT_EQ(image.size(), QSize(240, 160));
  EXPECT_EQ(image.devicePixelRatio(), kScale);
}

TEST(ComposeBalloonAtScale, BodyFrameAndCornerAreDrawnAtTheDevicesResolution) {
  const QImage background = DeviceBackground();
  const QImage image = ComposeBalloonAtScale(background, kWindow, kScale, Picture(ssSolid), MakeShadowPattern());
  const QRect body = DeviceRect(ComputeBalloonGeometry(kWindow, bpAboveLeft, kDepth).BodyRect, kScale);
  const int midY = body.center().y();
  // The frame is two device pixels thick, as one window pixel is.
  EXPECT_EQ(image.pixel(body.left(), midY), Rgb(kBorder));
  EXPECT_EQ(image.pixel(body.left() + 1, midY), Rgb(kBorder));
  EXPECT_EQ(image.pixel(body.left() + 2, midY), Rgb(kFill));
  EXPECT_EQ(image.pixel(body.left() - 1, midY), background.pixel(body.left() - 1, midY));
  // The corner's ellipse is 36 device pixels across: its corner pixel and a
  // few beyond the curve keep the background; the curve's middle is frame.
  for (const QPoint outside : {QPoint(0, 0), QPoint(3, 1), QPoint(1, 3), QPoint(5, 0)}) {
    const QPoint p = body.topLeft() + outside;
    EXPECT_EQ(image.pixel(p), background.pixel(p)) << outside.x() << "," << outside.y();
  }
  const QPoint inside = body.topLeft() + QPoint(10, 10);
  EXPECT_EQ(image.pixel(inside), Rgb(kFill));
  // Between the frame's two device rows there is no step of two: a
  // round-rect region at the window's pixels enlarged would put the first
  // framed pixel of rows 0 and 1 at the same column.
  int firstFramed[2] = {-1, -1};
  for (int row = 0; row < 2; ++row) {
    for (int x = body.left(); x < body.right(); ++x) {
      if (image.pixel(x, body.top() + row) == Rgb(kBorder)) {
        firstFramed[row] = x;
        break;
      }
    }
  }
  EXPECT_GT(firstFramed[0], firstFramed[1]) << "the curve moves at each device row";
}

TEST(ComposeBalloonAtScale, TheSolidShadowLiesTheDepthInDevicePixelsBelowAndRight) {
  const QImage image = ComposeBalloonAtScale(DeviceBackground(), kWindow, kScale, Picture(ssSolid),
                                             MakeShadowPattern());
  const QRect body = DeviceRect(ComputeBalloonGeometry(kWindow, bpAboveLeft, kDepth).BodyRect, kScale);
  const int shadow = kDepth * 2;
  const int midY = body.center().y();
  EXPECT_EQ(image.pixel(body.right() + 1, midY), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(body.right() + shadow - 1, midY), qRgb(0, 0, 0));
  EXPECT_NE(image.pixel(body.right() + shadow + 1, midY), qRgb(0, 0, 0));
}

TEST(ComposeBalloonAtScale, TheShadedShadowsCheckerboardIsInBlocksOfTwo) {
  const QImage background = DeviceBackground();
  const QImage image = ComposeBalloonAtScale(background, kWindow, kScale, Picture(ssShaded), MakeShadowPattern());
  const QRect body = DeviceRect(ComputeBalloonGeometry(kWindow, bpAboveLeft, kDepth).BodyRect, kScale);
  // A row through the shadow's part right of the body: black in pairs of
  // columns, the other pairs keep the background.
  const int y = body.center().y() & ~1;
  for (int x = (body.right() + 2) & ~1; x < body.right() + 14; ++x) {
    const bool black = ((x / 2) + (y / 2)) % 2 == 0;
    EXPECT_EQ(image.pixel(x, y), black ? qRgb(0, 0, 0) : background.pixel(x, y)) << x;
  }
}

TEST(ComposeBalloonAtScale, TheCaptionIsRasterisedAtTheDevicesResolution) {
  BalloonPicture picture = Picture(ssSolid);
  picture.font.face = QFont(QStringLiteral("DejaVu Sans"));
  picture.font.face.setPixelSize(13);
  picture.font.face.setStyleStrategy(QFont::NoAntialias);
  // The edges counted below are those of an outline font's glyphs; a
  // substitute (wine offers bitmap faces) may draw other edges.
  if (QFontInfo(picture.font.face).family() != QStringLiteral("DejaVu Sans"))
    GTEST_SKIP() << "DejaVu Sans is not installed: the glyphs' edges depend on the substitute";
  picture.font.color = 0x0000FF;  // red
  picture.caption = QStringLiteral("Choisissez un champ");
  const QImage image = ComposeBalloonAtScale(DeviceBackground(), kWindow, kScale, picture, MakeShadowPattern());
  const QRect text = DeviceRect(ComputeBalloonGeometry(kWindow, bpAboveLeft, kDepth).TextRect, kScale);
  int red = 0;
  int lonePixels = 0;  // red pixels whose 2 x 2 block is not all red
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != qRgb(255, 0, 0)) continue;
      ++red;
      EXPECT_TRUE(text.contains(x, y)) << x << "," << y;
      const int bx = x & ~1;
      const int by = y & ~1;
      for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
        if (image.pixel(bx + d.x(), by + d.y()) != qRgb(255, 0, 0)) {
          ++lonePixels;
          break;
        }
      }
    }
  }
  EXPECT_GT(red, 200);
  // Glyphs drawn at the window's pixels and enlarged come in whole 2 x 2
  // blocks; drawn at the device's, their edges cut through blocks.
  EXPECT_GT(lonePixels, red / 10);
}

struct DeviceCase {
  const char* name;
  qreal scale;
  QRect body;
  QRect expectedBody;
  int depth;
  int expectedOffset;
  int expectedFrame;
};

class ToDevicePixelsTest : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(ToDevicePixelsTest, EdgesRoundedOnTheirOwn) {
  const DeviceCase& c = GetParam();
  BalloonGeometry g;
  g.BodyRect = c.body;
  g.Points = {QPoint(3, 3), QPoint(5, 10), QPoint(9, 10)};
  const DeviceBalloon device = ToDevicePixels(g, c.depth, kBalloonCornerEllipse, c.scale);
  EXPECT_EQ(device.bodyRect, c.expectedBody);
  EXPECT_EQ(device.shadowOffset, c.expectedOffset);
  EXPECT_EQ(device.frameWidth, c.expectedFrame);
  EXPECT_EQ(device.points[0], QPoint(DevicePixels(3, c.scale), DevicePixels(3, c.scale)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToDevicePixelsTest,
    ::testing::Values(DeviceCase{"ratio_1_changes_nothing", 1.0, {0, 10, 101, 51}, {0, 10, 101, 51}, 8, 8, 1},
                      DeviceCase{"ratio_1_25_rounds_each_edge", 1.25, {0, 10, 101, 51}, {0, 13, 126, 63}, 8, 10, 1},
                      DeviceCase{"ratio_1_5", 1.5, {1, 10, 101, 51}, {2, 15, 151, 77}, 8, 12, 2},
                      DeviceCase{"ratio_2_doubles", 2.0, {0, 10, 101, 51}, {0, 20, 202, 102}, 8, 16, 2}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DeviceSizeTest, APartPixelAtTheEdgeBelongsToTheWindow) {
  EXPECT_EQ(DeviceSize(QSize(201, 100), 1.5), QSize(302, 150));
  EXPECT_EQ(DeviceSize(QSize(201, 100), 1.25), QSize(252, 125));
  EXPECT_EQ(DeviceSize(QSize(201, 100), 1.0), QSize(201, 100));
}

}  // namespace
