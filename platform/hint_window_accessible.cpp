/*
 * Gives assistive technology the hint window's caption as both name and value, read from the
 * window on each request. The window installs the factory and calls NotifyHintText after storing a
 * new caption, so a listener that reacts to the event reads the new text.
 */
#include "platform/hint_window_accessible.h"

#include "platform/hint_window.h"

HintWindowAccessible::HintWindowAccessible(THintWindow* window) : QAccessibleWidget(window, QAccessible::ToolTip) {}

QString HintWindowAccessible::text(QAccessible::Text type) const {
  if (type == QAccessible::Name || type == QAccessible::Value) {
    return static_cast<const THintWindow*>(widget())->Caption();
  }
  return QAccessibleWidget::text(type);
}

QAccessibleInterface* HintWindowAccessibleFactory(const QString& className, QObject* object) {
  if (className != QLatin1StringView(THintWindow::staticMetaObject.className())) return nullptr;
  auto* window = qobject_cast<THintWindow*>(object);
  return window != nullptr ? new HintWindowAccessible(window) : nullptr;
}

void NotifyHintText(THintWindow* window) {
  // The event is needed only while the call below runs, so it can live on the stack.
  QAccessibleEvent event(window, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}
