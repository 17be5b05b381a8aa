/*
 * Setters are called on a meter in a shown window, and the tests check both the values it then
 * holds and how often it painted. TakePaints returns the paints since it was last called, so a
 * call before the step under test clears the count. Count, total and percent depend on each other
 * and are tested together; the other properties share one table. The last tests cover hidden
 * meters, the delayed paint after a font change and the length limit of the caption.
 */
#include <gtest/gtest.h>

#include <functional>

#include "shown_meter.h"
#include "feedback/tneatometer.h"

namespace {

using Step = std::function<void(TNeatoMeter&)>;

// The expected percent is listed apart from count and total because it can't be worked out from
// them in each case: after percent 50 of 3 the count is 1, yet the percent stays 50.
struct ModelCase {
  const char* name;
  Step arrange;  // brings the meter to the case's starting point, not counted
  Step act;      // its repaints are counted
  int32_t completed;
  int32_t total;
  int16_t percent;
  int repaints;
};

// Fills an arrange or act that has no work to do. Both are called without a test for emptiness,
// and calling an empty std::function throws.
void Nothing(TNeatoMeter&) {}

// A repaint follows the percent, not the count: 50 to 59 of 1000 stays at 5 percent and paints
// nothing. The count is held at the total from above but has no lower bound. A total of 0 becomes
// 1, which pulls the count of 50 down to 1 and the percent up to 100.
TEST(MeterModel, SettersKeepCountTotalAndPercentInStep) {
  const ModelCase cases[] = {
      {"a new meter stands at 50 of 100", Nothing, Nothing, 50, 100, 50, 0},
      {"total 0 is stored as 1", Nothing, [](TNeatoMeter& m) { m.SetTotal(0); }, 1, 1, 100, 1},
      {"counting 1 to 1000 of 1000 repaints once a percent",
       [](TNeatoMeter& m) {
         m.SetTotal(1000);
         m.SetCompleted(0);
       },
       [](TNeatoMeter& m) {
         // The percent is the count / 10, cut to a whole number, so it changes at 10, 20 and so on
         // up to 1000: 100 repaints for 1000 calls.
         for (int32_t count = 1; count <= 1000; ++count) m.SetCompleted(count);
       },
       1000, 1000, 100, 100},
      {"1 of 7 truncates to 14", [](TNeatoMeter& m) { m.SetTotal(7); }, [](TNeatoMeter& m) { m.SetCompleted(1); }, 1, 7,
       14, 1},
      {"a count above the total is held at the total", Nothing, [](TNeatoMeter& m) { m.SetCompleted(105); }, 100, 100,
       100, 1},
      {"a negative count has no lower bound", Nothing, [](TNeatoMeter& m) { m.SetCompleted(-3); }, -3, 100, -3, 1},
      {"lowering the total below the count lowers the count", [](TNeatoMeter& m) { m.SetCompleted(80); },
       [](TNeatoMeter& m) { m.SetTotal(40); }, 40, 40, 100, 1},
      {"raising the total keeps the count", [](TNeatoMeter& m) { m.SetCompleted(40); },
       [](TNeatoMeter& m) { m.SetTotal(80); }, 40, 80, 50, 1},
      {"a negative total is stored and the count held at it", Nothing, [](TNeatoMeter& m) { m.SetTotal(-100); }, -100,
       -100, 100, 1},
      {"percent 150 is stored as 100 with the count at the total", Nothing, [](TNeatoMeter& m) { m.SetPercent(150); },
       100, 100, 100, 1},
      {"percent 50 of 3 gives count 1", [](TNeatoMeter& m) { m.SetTotal(3); }, [](TNeatoMeter& m) { m.SetPercent(50); },
       1, 3, 50, 1},
      {"after percent 50 of 3, total 6 derives 16",
       [](TNeatoMeter& m) {
         // Percent 50 of 3 stores count 1 and percent 50. The later change of total derives the
         // percent from that count again, and 1 of 6 is 16, not 50.
         m.SetTotal(3);
         m.SetPercent(50);
       },
       [](TNeatoMeter& m) { m.SetTotal(6); }, 1, 6, 16, 1},
      {"percent 100 when already 100 does nothing", [](TNeatoMeter& m) { m.SetPercent(100); },
       [](TNeatoMeter& m) { m.SetPercent(100); }, 100, 100, 100, 0},
      {"percent 120 when 100 compares before clamping and repaints", [](TNeatoMeter& m) { m.SetPercent(100); },
       [](TNeatoMeter& m) { m.SetPercent(120); }, 100, 100, 100, 1},
      {"percent has no lower bound", [](TNeatoMeter& m) { m.SetPercent(0); }, [](TNeatoMeter& m) { m.SetPercent(-1); },
       -1, 100, -1, 1},
      {"the same count and total cost nothing", Nothing,
       [](TNeatoMeter& m) {
         m.SetCompleted(50);
         m.SetTotal(100);
       },
       50, 100, 50, 0},
      {"a count that stays within its percent does not repaint", [](TNeatoMeter& m) { m.SetTotal(1000); },
       [](TNeatoMeter& m) { m.SetCompleted(59); }, 59, 1000, 5, 0},
      {"50,000,000 of 60,000,000 is 83 %", [](TNeatoMeter& m) { m.SetTotal(60'000'000); },
       [](TNeatoMeter& m) { m.SetCompleted(50'000'000); }, 50'000'000, 60'000'000, 83, 1},
      {"percent 50 of 60,000,000 gives 30,000,000", [](TNeatoMeter& m) { m.SetTotal(60'000'000); },
       [](TNeatoMeter& m) { m.SetPercent(50); }, 30'000'000, 60'000'000, 50, 1},
      {"a count far below zero keeps a negative percent", [](TNeatoMeter& m) { m.SetTotal(1); },
       [](TNeatoMeter& m) { m.SetCompleted(-1000); }, -1000, 1, -32768, 1},
  };
  for (const ModelCase& c : cases) {
    ShownMeter shown;
    c.arrange(*shown.meter);
    // Drops the paints that arrange caused, so that the check below counts those of act alone.
    shown.TakePaints();
    c.act(*shown.meter);
    EXPECT_EQ(shown.meter->Completed(), c.completed) << c.name;
    EXPECT_EQ(shown.meter->Total(), c.total) << c.name;
    EXPECT_EQ(shown.meter->Percent(), c.percent) << c.name;
    EXPECT_EQ(shown.TakePaints(), c.repaints) << c.name;
  }
}

struct SetterCase {
  const char* name;
  Step same;     // sets the value the meter holds already
  // Null when the table has no other value to set, as for Style; the case then ends after its
  // first check.
  Step changed;  // sets another value
};

// The first step of each case sets what a new meter already holds, so the table pins the defaults
// too: a changed default makes its case paint where 0 is expected.
TEST(MeterModel, PlainSettersRepaintOnlyOnChange) {
  const SetterCase cases[] = {
      {"BackColor", [](TNeatoMeter& m) { m.SetBackColor(clWhite); }, [](TNeatoMeter& m) { m.SetBackColor(clBlack); }},
      {"BorderStyle", [](TNeatoMeter& m) { m.SetBorderStyle(bsNone); },
       [](TNeatoMeter& m) { m.SetBorderStyle(bsSingle); }},
      {"ForeColor", [](TNeatoMeter& m) { m.SetForeColor(clBlue); }, [](TNeatoMeter& m) { m.SetForeColor(clBlack); }},
      {"ShowPercent", [](TNeatoMeter& m) { m.SetShowPercent(true); }, [](TNeatoMeter& m) { m.SetShowPercent(false); }},
      {"Caption", [](TNeatoMeter& m) { m.SetCaption(""); }, [](TNeatoMeter& m) { m.SetCaption("Copie"); }},
      {"BevelDepth", [](TNeatoMeter& m) { m.SetBevelDepth(1); }, [](TNeatoMeter& m) { m.SetBevelDepth(2); }},
      {"BevelType", [](TNeatoMeter& m) { m.SetBevelType(btInset); }, [](TNeatoMeter& m) { m.SetBevelType(btRaised); }},
      {"BitmapDrawStyle", [](TNeatoMeter& m) { m.SetBitmapDrawStyle(dsStretch); },
       [](TNeatoMeter& m) { m.SetBitmapDrawStyle(dsTile); }},
      {"Direction", [](TNeatoMeter& m) { m.SetDirection(mdLeftToRight); },
       [](TNeatoMeter& m) { m.SetDirection(mdBottomToTop); }},
      {"Style", [](TNeatoMeter& m) { m.SetStyle(msStandard); }, nullptr},
      {"UseFontColor", [](TNeatoMeter& m) { m.SetUseFontColor(false); },
       [](TNeatoMeter& m) { m.SetUseFontColor(true); }},
  };
  for (const SetterCase& c : cases) {
    ShownMeter shown;
    c.same(*shown.meter);
    // Nothing is taken beforehand, so this also relies on a new ShownMeter starting with no paints
    // counted.
    EXPECT_EQ(shown.TakePaints(), 0) << c.name << " set to its own value";
    if (!c.changed) continue;
    c.changed(*shown.meter);
    EXPECT_EQ(shown.TakePaints(), 1) << c.name << " changed";
    // The same call again must cost nothing, which shows that the setter compares with the value
    // now held and not with the default.
    c.changed(*shown.meter);
    EXPECT_EQ(shown.TakePaints(), 0) << c.name << " set again to the new value";
  }
}

// Held at both ends, unlike count and percent, which may go below zero.
TEST(MeterModel, BevelDepthHeldWithinTenRings) {
  TNeatoMeter meter;
  meter.SetBevelDepth(12);
  EXPECT_EQ(meter.BevelDepth(), 10);
  meter.SetBevelDepth(-1);
  EXPECT_EQ(meter.BevelDepth(), 0);
}

// A meter can be out of sight in two ways, hidden itself or inside a hidden window. In both, the
// setters must store their values at once and paint nothing.
TEST(MeterModel, HiddenMeterChangesWithoutPainting) {
  ShownMeter hiddenMeter;
  hiddenMeter.meter->setVisible(false);
  ShownMeter hiddenWindow;
  hiddenWindow.window.hide();
  for (ShownMeter* shown : {&hiddenMeter, &hiddenWindow}) {
    // Clears whatever hiding may have painted before the setters are tried.
    shown->TakePaints();
    shown->meter->SetCompleted(10);
    shown->meter->SetCaption("Copie");
    shown->meter->SetForeColor(clBlack);
    EXPECT_EQ(shown->meter->Completed(), 10);
    EXPECT_EQ(shown->meter->Percent(), 10);
    EXPECT_EQ(shown->meter->Caption(), "Copie");
    EXPECT_EQ(shown->meter->ForeColor(), clBlack);
    EXPECT_EQ(shown->TakePaints(), 0);
  }
}

TEST(MeterModel, FontChangeWaitsForTheNextPaint) {
  ShownMeter shown;
  QFont font = shown.meter->font();
  // pixelSize() is -1 for a font sized in points, so 20 is used then. Either way the new font
  // differs from the old one, which setFont needs to have any effect.
  font.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() + 3 : 20);
  shown.meter->setFont(font);
  EXPECT_EQ(shown.TakePaints(), 0) << "a font change does not paint at once";
  // Delivers the waiting paint event. The setters tested above are counted as painted without this
  // step, because they paint at once.
  QCoreApplication::processEvents();
  EXPECT_EQ(shown.TakePaints(), 1) << "it is drawn with the next paint";
}

TEST(MeterModel, CaptionIsHeldToTheControlTextLength) {
  TNeatoMeter meter;
  // Longer than the limit by 45 characters, which are dropped.
  meter.SetCaption(QString(300, QLatin1Char('x')));
  EXPECT_EQ(meter.Caption().size(), 255);
}

}  // namespace
