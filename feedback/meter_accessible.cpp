/*
 * Presents a meter to assistive technology through Qt: the factory builds the interface object,
 * which reads the percentage and text from the widget at each call and keeps no copy.
 */
#include "feedback/meter_accessible.h"

#include "feedback/meter_geometry.h"
#include "feedback/tmeterbase.h"

namespace {

constexpr int kMinimumPercent = 0;
constexpr int kMaximumPercent = 100;

QAccessibleInterface* MeterFactory(const QString& className, QObject* object) {
  // Qt asks for each class name up the inheritance chain, so a subclass of TMeterBase can be
  // matched here under the base's name.
  if (className != QLatin1StringView(TMeterBase::staticMetaObject.className())) return nullptr;
  auto* meter = qobject_cast<TMeterBase*>(object);
  return meter != nullptr ? new TMeterAccessible(meter) : nullptr;
}

}  // namespace

TMeterAccessible::TMeterAccessible(TMeterBase* meter) : QAccessibleWidget(meter, QAccessible::ProgressBar) {}

TMeterBase* TMeterAccessible::Meter() const { return static_cast<TMeterBase*>(widget()); }

void* TMeterAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The cast must come before the conversion to void*, since the value interface is a second base
  // at its own address within the object.
  if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QString TMeterAccessible::text(QAccessible::Text type) const {
  if (type == QAccessible::Value) {
    return MeterText(Meter()->Caption(), Meter()->ShowPercent(), Meter()->Percent());
  }
  return QAccessibleWidget::text(type);
}

QVariant TMeterAccessible::currentValue() const { return static_cast<int>(Meter()->Percent()); }

QVariant TMeterAccessible::maximumValue() const { return kMaximumPercent; }

QVariant TMeterAccessible::minimumValue() const { return kMinimumPercent; }

QVariant TMeterAccessible::minimumStepSize() const { return 1; }

void InstallMeterAccessibility() {
  // Qt keeps one entry per factory.
  QAccessible::installFactory(MeterFactory);
}

// Integer division gives the tenth: 19 to 20 is told, 20 to 29 is not.
bool MeterValueTold(int16_t previous, int16_t now) { return previous / 10 != now / 10; }

// The meter must already hold its new percentage when this is called.
void NotifyMeterValue(TMeterBase* meter, int16_t previous) {
  if (!MeterValueTold(previous, meter->Percent())) return;
  QAccessibleValueChangeEvent event(meter, static_cast<int>(meter->Percent()));
  QAccessible::updateAccessibility(&event);
}
