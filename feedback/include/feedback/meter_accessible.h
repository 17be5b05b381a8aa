#pragma once

#include <cstdint>

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

class TMeterBase;

// The meter as assistive technology sees it: a progress bar from 0 to 100
// whose value is the whole percentage shown, and whose text is the meter's own
// text (the percentage or the caption).
class TMeterAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit TMeterAccessible(TMeterBase* meter);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QString text(QAccessible::Text type) const override;

  // The value is the meter's to set: a screen reader only reads it.
  QVariant currentValue() const override;
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override;
  QVariant minimumValue() const override;
  QVariant minimumStepSize() const override;

 private:
  TMeterBase* Meter() const;
};

// Makes every meter of the program known as TMeterAccessible; asking twice
// does nothing more.
void InstallMeterAccessibility();

// Whether a percentage that went from `previous` to `now` is told to
// assistive technology: when it enters another tenth (0-9, 10-19... 100).
// A screen reader queues every change it is told, and a run's hundred steps
// in a fraction of a second flood it until it drops what follows; it reads
// the value itself whenever it wants.
bool MeterValueTold(int16_t previous, int16_t now);

// Tells assistive technology that `meter` shows a new percentage, when
// MeterValueTold says so.
void NotifyMeterValue(TMeterBase* meter, int16_t previous);
