#include "platform/status_line.h"

#include <QLabel>
#include <QVariant>

namespace {
constexpr char kStatusLineProperty[] = "StatusLine";
}

void MarkAsStatusLine(QLabel* line) { line->setProperty(kStatusLineProperty, true); }

bool IsStatusLine(const QLabel* line) { return line->property(kStatusLineProperty).toBool(); }

void SetStatusText(QLabel* line, const QString& text) {
  if (line->text() == text) return;
  line->setText(text);
  if (!QAccessible::isActive()) return;
  QAccessibleEvent event(line, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&event);
}

StatusLineAccessible::StatusLineAccessible(QLabel* line) : QAccessibleWidget(line, QAccessible::StatusBar) {}

QString StatusLineAccessible::text(QAccessible::Text type) const {
  if (type == QAccessible::Name || type == QAccessible::Value) {
    const QLabel* line = static_cast<const QLabel*>(widget());
    if (type == QAccessible::Name && !line->accessibleName().isEmpty()) return line->accessibleName();
    return line->text();
  }
  return QAccessibleWidget::text(type);
}

QAccessibleInterface* StatusLineAccessibleFactory(const QString& className, QObject* object) {
  if (className != QLatin1StringView(QLabel::staticMetaObject.className())) return nullptr;
  auto* line = qobject_cast<QLabel*>(object);
  return line != nullptr && IsStatusLine(line) ? new StatusLineAccessible(line) : nullptr;
}
