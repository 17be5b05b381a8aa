#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>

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
  EXPECT_EQ(value->currentValue().toInt(), 33);
  meter.SetCompleted(3);
  EXPECT_EQ(value->currentValue().toInt(), 100);
  meter.SetPercent(20);
  EXPECT_EQ(value->currentValue().toInt(), 20);
  // Setting the value from outside does nothing: the run sets it.
  value->setCurrentValue(90);
  EXPECT_EQ(meter.Percent(), 20);
}

TEST(MeterAccessible, TextIsTheCaptionWhenThePercentageIsNotShown) {
  TNeatoMeter meter;
  meter.SetShowPercent(false);
  meter.SetCaption(QStringLiteral("Patientez"));
  EXPECT_EQ(Face(meter)->text(QAccessible::Value), QStringLiteral("Patientez"));
}

}  // namespace
