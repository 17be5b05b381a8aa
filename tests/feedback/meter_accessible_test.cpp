/*
 * A live meter is driven through its setters, and what assistive technology would get is read back
 * through the accessible interface Qt returns for it. Which percentage changes are announced is
 * checked separately, on the plain function MeterValueTold, without a meter.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>

#include "feedback/meter_accessible.h"
#include "feedback/tneatometer.h"

namespace {

QAccessibleInterface* Face(TNeatoMeter& meter) { return QAccessible::queryAccessibleInterface(&meter); }

TEST(MeterAccessible, IsAProgressBarFromNoneToAHundredPercent) {
  TNeatoMeter meter;
  QAccessibleInterface* face = Face(meter);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->role(), QAccessible::ProgressBar);
  QAccessibleValueInterface* value = face->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->minimumValue().toInt(), 0);
  EXPECT_EQ(value->maximumValue().toInt(), 100);
  // A new meter holds 50 of 100.
  EXPECT_EQ(value->currentValue().toInt(), 50);
  EXPECT_EQ(face->text(QAccessible::Value), QStringLiteral("50%"));
}

TEST(MeterAccessible, ValueIsThePercentageOfTheCountAgainstTheTotal) {
  TNeatoMeter meter;
  QAccessibleValueInterface* value = Face(meter)->valueInterface();
  meter.SetTotal(3);
  meter.SetCompleted(1);
  // 1 of 3 is 33.3 percent, cut to 33.
  EXPECT_EQ(value->currentValue().toInt(), 33);
  meter.SetCompleted(3);
  EXPECT_EQ(value->currentValue().toInt(), 100);
  // The total is still 3, and a fifth of 3 is less than one whole count. Reading 20 back shows
  // that the percentage is kept as it was set, not derived again from the count.
  meter.SetPercent(20);
  EXPECT_EQ(value->currentValue().toInt(), 20);
  // Setting the value from outside does nothing: the run sets it.
  value->setCurrentValue(90);
  EXPECT_EQ(meter.Percent(), 20);
}

// A run's hundred steps reach assistive technology as one a tenth.
TEST(MeterAccessible, ThePercentageIsToldAsItEntersAnotherTenth) {
  // Tenths are compared, not distances: 9 to 10 passes from tenth 0 to tenth 1 and is told, while
  // 42 to 47 stays in tenth 4 and is not. A fall is told as well, as in 50 to 0.
  struct Case {
    int16_t previous, now;
    bool told;
  } cases[] = {
      {0, 1, false},   {0, 9, false},   {9, 10, true},  {10, 19, false}, {50, 0, true},
      {99, 100, true}, {95, 100, true}, {0, 100, true}, {100, 0, true},  {42, 47, false},
  };
  for (const Case& c : cases) EXPECT_EQ(MeterValueTold(c.previous, c.now), c.told) << c.previous << " -> " << c.now;
}

TEST(MeterAccessible, TextIsTheCaptionWhenThePercentageIsNotShown) {
  TNeatoMeter meter;
  meter.SetShowPercent(false);
  meter.SetCaption(QStringLiteral("Patientez"));
  EXPECT_EQ(Face(meter)->text(QAccessible::Value), QStringLiteral("Patientez"));
}

}  // namespace
