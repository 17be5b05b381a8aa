/*
 * Composes balloons over a known background and checks the result pixel by pixel. The expected
 * areas come from Outline, which gives the balloon's region at offset 0 and the shadow's at the
 * depth. A pixel in the first region must be fill or frame, one in the second alone belongs to the
 * shadow, and one in neither must keep the background. The tests split these areas between them,
 * so some skip pixels that another one covers.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "balloon/balloon_painting.h"
#include "balloon/balloon_region.h"
#include "balloon/shadow_pattern.h"
#include "balloon_pictures.h"

namespace {

using namespace balloon_pictures;

// A grid over a gradient: every pixel differs from black, the fill and the
// border, and neighbours differ from each other.
QImage GridBackground(QSize size = kWindow) {
  // Pixels of this format read back with alpha 255, as qRgb gives, so whole values can be
  // compared.
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixel(x, y, (x % 10 == 0 || y % 10 == 0) ? qRgb(40, 160, 40) : qRgb(90 + x, 60 + y, 200));
  return image;
}

// The geometry already keeps the depth free at the right and bottom, so moving the region by the
// depth leaves the shadow within the window.
QRegion Outline(const BalloonPicture& picture, int offset, QSize size = kWindow) {
  const BalloonGeometry g = ComputeBalloonGeometry(size, picture.position, picture.shadowDepth);
  return BalloonRegion(picture.shape, g.BodyRect, g.Points, offset);
}

const TBalloonPosition kPositions[] = {bpAboveLeft, bpAboveRight, bpBelowLeft, bpBelowRight};

TEST(ComposeBalloon, DepthZeroDrawsNoShadow) {
  const QImage background = GridBackground();
  for (const TBalloonShadowStyle style : {ssShaded, ssSolid}) {
    for (const TBalloonPosition position : kPositions) {
      const BalloonPicture picture = Picture(position, 0, style);
      const QImage image = ComposeBalloon(background, picture, MakeShadowPattern());
      const QRegion outline = Outline(picture, 0);
      for (int y = 0; y < kWindow.height(); ++y)
        for (int x = 0; x < kWindow.width(); ++x)
          if (!outline.contains(QPoint(x, y))) {
            ASSERT_EQ(image.pixel(x, y), background.pixel(x, y)) << int(style) << int(position) << " " << x << "," << y;
          }
    }
  }
}

TEST(ComposeBalloon, SolidShadowIsABlackSilhouetteMovedByTheDepth) {
  const QImage background = GridBackground();
  for (const TBalloonPosition position : kPositions) {
    const BalloonPicture picture = Picture(position, 16, ssSolid);
    const QImage image = ComposeBalloon(background, picture, MakeShadowPattern());
    const QRegion balloon = Outline(picture, 0);
    const QRegion shadow = Outline(picture, 16);
    EXPECT_TRUE(QRect(QPoint(0, 0), kWindow).contains(shadow.boundingRect())) << int(position);
    EXPECT_EQ(shadow, balloon.translated(16, 16));
    for (int y = 0; y < kWindow.height(); ++y) {
      for (int x = 0; x < kWindow.width(); ++x) {
        const QPoint p(x, y);
        // The balloon covers the shadow, so only the part that sticks out from under it can be
        // seen and compared.
        if (balloon.contains(p)) continue;
        const QRgb expected = shadow.contains(p) ? qRgb(0, 0, 0) : background.pixel(p);
        ASSERT_EQ(image.pixel(p), expected) << int(position) << " at " << x << "," << y;
      }
    }
  }
}

TEST(ComposeBalloon, ShadedShadowDarkensTheCheckerboardOfItsVisibleEdge) {
  const QImage background = GridBackground();
  for (const int depth : {8, 16}) {
    for (const TBalloonPosition position : kPositions) {
      const BalloonPicture picture = Picture(position, depth, ssShaded);
      const QImage image = ComposeBalloon(background, picture, MakeShadowPattern());
      const QRegion balloon = Outline(picture, 0);
      const QRegion shadow = Outline(picture, depth);
      int darkened = 0;
      for (int y = 0; y < kWindow.height(); ++y) {
        for (int x = 0; x < kWindow.width(); ++x) {
          const QPoint p(x, y);
          if (balloon.contains(p)) continue;
          // The pattern is tied to the window's origin, not the shadow's: (50, 60) adds up to 110
          // and is black, (51, 60) is not, wherever the depth moves the region.
          const bool dark = shadow.contains(p) && (x + y) % 2 == 0;
          darkened += dark;
          ASSERT_EQ(image.pixel(p), dark ? qRgb(0, 0, 0) : background.pixel(p))
              << depth << " " << int(position) << " at " << x << "," << y;
        }
      }
      // An empty shadow region would pass the loop above, so at least one darkened pixel is
      // required.
      EXPECT_GT(darkened, 0);
    }
  }
}

TEST(ComposeBalloon, TipReachesTheNamedCornerAndSitsTheDepthInFromRightAndBottom) {
  // The polygon rule leaves out the vertex's own pixel, as the desktop's
  // does: the tip's pixel is within two pixels of the corner.
  for (const int depth : {0, 8, 16}) {
    for (const TBalloonPosition position : kPositions) {
      const QRect box = Outline(Picture(position, depth, ssSolid), 0).boundingRect();
      // The tip is on the side opposite the name: a balloon above and to the right of the mouse
      // points down and left.
      const bool left = position == bpAboveRight || position == bpBelowRight;
      const bool top = position == bpBelowLeft || position == bpBelowRight;
      if (left)
        EXPECT_LE(box.left(), 2) << depth << " " << int(position);
      else
        EXPECT_GE(box.right(), kWindow.width() - depth - 3) << depth << " " << int(position);
      if (top)
        EXPECT_LE(box.top(), 2) << depth << " " << int(position);
      else
        EXPECT_GE(box.bottom(), kWindow.height() - depth - 3) << depth << " " << int(position);
      // QRect::right() is the last column itself. In a window 120 wide at depth 8 a tip on the
      // right may therefore end at columns 109 to 111, and the 8 columns after that are left for
      // the shadow.
      EXPECT_LE(box.right(), kWindow.width() - depth - 1);
      EXPECT_LE(box.bottom(), kWindow.height() - depth - 1);
    }
  }
}

TEST(ComposeBalloon, RectangleHasSquareCorners) {
  const QImage background = GridBackground();
  const BalloonGeometry g = ComputeBalloonGeometry(kWindow, bpBelowRight, 0);
  // The corner left out is the one beside the pointer. With no shadow, a pixel cut from a round
  // corner shows the background itself.
  const QPoint corners[] = {g.BodyRect.topRight(), g.BodyRect.bottomLeft(), g.BodyRect.bottomRight()};
  const QImage square = ComposeBalloon(background, Picture(bpBelowRight, 0, ssSolid, bsRectangle), MakeShadowPattern());
  const QImage round = ComposeBalloon(background, Picture(bpBelowRight, 0, ssSolid, bsRoundRect), MakeShadowPattern());
  for (const QPoint corner : corners) {
    EXPECT_EQ(square.pixel(corner), Rgb(kBorder)) << corner.x() << "," << corner.y();
    EXPECT_EQ(round.pixel(corner), background.pixel(corner)) << corner.x() << "," << corner.y();
  }
}

TEST(ComposeBalloon, FrameIsOnePixelWideAllRoundPointerIncluded) {
  const QImage background = GridBackground();
  for (const TBalloonShape shape : {bsRoundRect, bsRectangle}) {
    for (const TBalloonPosition position : kPositions) {
      const BalloonPicture picture = Picture(position, 0, ssSolid, shape);
      const QImage image = ComposeBalloon(background, picture, MakeShadowPattern());
      const QRegion outline = Outline(picture, 0);
      const BalloonGeometry g = ComputeBalloonGeometry(kWindow, position, 0);
      int pointerBorder = 0;
      for (int y = 0; y < kWindow.height(); ++y) {
        for (int x = 0; x < kWindow.width(); ++x) {
          const QPoint p(x, y);
          if (!outline.contains(p)) continue;
          bool touchesOutside = false;
          // Only the four side neighbours count, not the diagonals. A neighbour beyond the window
          // is outside the region too, so a body against the window's edge is framed there.
          for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
            touchesOutside |= !outline.contains(p + step);
          ASSERT_EQ(image.pixel(p), touchesOutside ? Rgb(kBorder) : Rgb(kFill))
              << int(shape) << int(position) << " at " << x << "," << y;
          pointerBorder += touchesOutside && (y < g.BodyRect.top() || y > g.BodyRect.bottom());
        }
      }
      // Proves that the pointer's own edges were met: below-right, its rows 1 to 18 are framed at
      // both ends, which is well over 20 pixels.
      EXPECT_GT(pointerBorder, 20) << int(shape) << int(position);
    }
  }
}

TEST(ComposeBalloon, CaptionIsDrawnInItsRectangleInTheFontsColour) {
  BalloonPicture picture = Picture(bpAboveRight, 8, ssShaded);
  picture.font.face = QFont(QStringLiteral("DejaVu Sans"));
  picture.font.face.setPixelSize(13);
  // Without antialiasing the glyphs' pixels are the plain font colour, so the exact match with red
  // below finds them; blended edge pixels would be missed.
  picture.font.face.setStyleStrategy(QFont::NoAntialias);
  // The lowest byte of this colour is red, the reverse of QRgb, so 0x0000FF is looked for as
  // qRgb(255, 0, 0).
  picture.font.color = 0x0000FF;  // red
  picture.caption = QStringLiteral("Choisissez un fichier & un champ");
  const QImage image = ComposeBalloon(GridBackground(), picture, MakeShadowPattern());
  const QRect text = ComputeBalloonGeometry(kWindow, bpAboveRight, 8).TextRect;
  int red = 0;
  for (int y = 0; y < kWindow.height(); ++y) {
    for (int x = 0; x < kWindow.width(); ++x) {
      if (image.pixel(x, y) != qRgb(255, 0, 0)) continue;
      ++red;
      EXPECT_TRUE(text.contains(x, y)) << x << "," << y;
    }
  }
  EXPECT_GT(red, 50);
}

TEST(ComposeBalloon, OverTransparentPixelsOnlyBalloonAndShadowAreOpaque) {
  QImage clear(kWindow, QImage::Format_ARGB32_Premultiplied);
  clear.fill(Qt::transparent);
  const BalloonPicture picture = Picture(bpBelowLeft, 8, ssShaded);
  const QImage image = ComposeBalloon(clear, picture, MakeShadowPattern());
  const QRegion balloon = Outline(picture, 0);
  const QRegion shadow = Outline(picture, 8);
  for (int y = 0; y < kWindow.height(); ++y) {
    for (int x = 0; x < kWindow.width(); ++x) {
      const QPoint p(x, y);
      // Zero is a fully transparent pixel, while qRgb(0, 0, 0) has alpha 255; the light squares of
      // the shaded shadow must stay at zero.
      QRgb expected = 0;
      // The expected colour is the border where the image shows the border and the fill otherwise,
      // so either one passes here; the frame test decides which belongs where.
      if (balloon.contains(p))
        expected = image.pixel(p) == Rgb(kBorder) ? Rgb(kBorder) : Rgb(kFill);
      else if (shadow.contains(p) && (x + y) % 2 == 0)
        expected = qRgb(0, 0, 0);
      ASSERT_EQ(image.pixel(p), expected) << x << "," << y;
    }
  }
}

}  // namespace
