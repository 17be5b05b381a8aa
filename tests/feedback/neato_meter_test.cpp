/*
 * Sets the meter widget's properties and reads back the result through its getters, its paint
 * count and the image it draws. The widget turns its properties into a paint state, and
 * ComposeMeter turns that state into an image, so the tests can judge either stage apart. Where
 * repaints are counted, a ShownMeter supplies a window already exposed, and TakePaints must be
 * called after every step, since it returns what has gathered since the previous call.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "shown_meter.h"
#include "feedback/tneatometer.h"

namespace {

// One fixed format, so that two images of the same size and colour compare equal.
QImage Solid(int w, int h, const QColor& colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

TEST(NeatoMeter, ConstructorValues) {
  TNeatoMeter meter;
  EXPECT_EQ(meter.BackColor(), clWhite);
  EXPECT_EQ(meter.BorderStyle(), bsNone);
  EXPECT_EQ(meter.Completed(), 50);
  EXPECT_EQ(meter.ForeColor(), clBlue);
  EXPECT_EQ(meter.Percent(), 50);
  EXPECT_TRUE(meter.ShowPercent());
  EXPECT_EQ(meter.Total(), 100);
  EXPECT_TRUE(meter.Caption().isEmpty());
  EXPECT_EQ(meter.BevelDepth(), 1);
  EXPECT_EQ(meter.BevelType(), btInset);
  ASSERT_NE(meter.Bitmap(), nullptr);
  EXPECT_TRUE(meter.Bitmap()->Empty());
  EXPECT_EQ(meter.BitmapDrawStyle(), dsStretch);
  EXPECT_EQ(meter.Direction(), mdLeftToRight);
  EXPECT_EQ(meter.Style(), msStandard);
  EXPECT_FALSE(meter.UseFontColor());
  EXPECT_EQ(meter.size(), QSize(180, 25));
  EXPECT_TRUE(meter.testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST(NeatoMeter, OwnBitmapIsCopiedIntoNeverReplaced) {
  ShownMeter shown;
  TNeatoMeter& meter = *shown.meter;
  TMeterBitmap* const own = meter.Bitmap();

  TMeterBitmap other;
  other.SetImage(Solid(8, 8, Qt::red));
  meter.SetBitmap(&other);
  EXPECT_EQ(meter.Bitmap(), own);
  EXPECT_EQ(own->Image(), other.Image());
  // Once through the own bitmap's change notification, once more by the setter.
  EXPECT_EQ(shown.TakePaints(), 2) << "assigning a picture repaints";

  other.SetImage(Solid(8, 8, Qt::green));
  EXPECT_EQ(own->Image(), Solid(8, 8, Qt::red)) << "the meter keeps its own copy";
  // No paint either: the meter does not follow the bitmap it was copied from.
  EXPECT_EQ(shown.TakePaints(), 0);

  // Copying a bitmap onto itself must not empty it first; the picture is checked to be still there
  // below.
  meter.SetBitmap(own);
  EXPECT_EQ(shown.TakePaints(), 0) << "assigning its own bitmap does nothing";
  EXPECT_FALSE(own->Empty());

  own->SetImage(Solid(4, 4, Qt::yellow));
  // One paint where SetBitmap gives two: the load passes through the change notification alone,
  // without the setter's own repaint.
  EXPECT_EQ(shown.TakePaints(), 1) << "loading into the own bitmap repaints";

  meter.SetBitmap(nullptr);
  EXPECT_EQ(meter.Bitmap(), own);
  EXPECT_TRUE(own->Empty()) << "assigning none clears the picture";
  EXPECT_EQ(shown.TakePaints(), 2);
  EXPECT_TRUE(meter.PaintState().picture.isNull()) << "the bar is drawn in colours again";
}

TEST(NeatoMeter, PaintCopiesTheComposedImage) {
  ShownMeter shown;
  TNeatoMeter& meter = *shown.meter;
  meter.resize(121, 25);
  meter.SetBevelDepth(2);
  meter.SetUseFontColor(true);
  meter.SetCompleted(30);
  meter.SetBorderStyle(bsSingle);
  // Image equality takes the pixel format into account, so the grab is brought to RGB32 before it
  // is compared.
  const QImage grabbed = meter.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(grabbed, ComposeMeter(meter.PaintState()));
}

TEST(NeatoMeter, ColoursComeFromTheirValueAndThePalette) {
  TNeatoMeter meter;
  meter.SetBackColor(0x00336699);  // $00BBGGRR: red 0x99, green 0x66, blue 0x33
  const TMeterPaintState state = meter.PaintState();
  EXPECT_EQ(state.backColor, QColor(0x99, 0x66, 0x33));
  EXPECT_EQ(state.foreColor, QColor(0, 0, 255));
  // The bevel and text colours are read from the palette again, so the test holds under any
  // desktop theme.
  EXPECT_EQ(state.shadowColor, meter.palette().color(QPalette::Dark));
  EXPECT_EQ(state.highlightColor, meter.palette().color(QPalette::Light));
  EXPECT_EQ(state.fontColor, meter.palette().color(QPalette::WindowText));
}

TEST(NeatoMeter, TinyMetersPaintWithoutCrashing) {
  // Frame and bevel take 1 + 2 = 3 pixels a side. A width of 4 leaves 4 - 6 = -2 for the bar, so
  // the inside is empty or negative in these cases.
  for (const QSize size : {QSize(0, 0), QSize(3, 3), QSize(4, 25)}) {
    ShownMeter shown;
    shown.meter->resize(size);
    shown.meter->SetBorderStyle(bsSingle);
    shown.meter->SetBevelDepth(2);
    shown.meter->repaint();
    const QImage grabbed = shown.meter->grab().toImage();
    EXPECT_EQ(grabbed.size(), size);
  }
}

}  // namespace
