#include "platform/status_line.h"

#include <QLabel>
#include <QVariant>

namespace {
constexpr char kStatusLineProperty[] = "StatusLine";
}

void MarkAsStatusLine(QLabel* line) { line->setProperty(kStatusLineProperty, true); }

bool IsStatusLine(const QLabel* line) { return line->property(kStatusLineProperty).toBool(); }

void AnnounceStatus(QLabel* line, const QString& whole) {
  if (line->accessibleName() == whole) return;
  line->setAccessibleName(whole);
}

StatusLineAccessible::StatusLineAccessible(QLabel* line) : QAccessibleWidget(line, QAccessible::StatusBar) {}

QString StatusLineAccessible::text(QAccessible::Text type) const {
  if (type == QAccessible::Name || type == QAccessible::Value) {
    const QLabel* line = static_cast<const QLabel*>(widget());
    return line->accessibleName().isEmpty() ? line->text() : line->accessibleName();
  }
  return QAccessibleWidget::text(type);
}

QAccessibleInterface* StatusLineAccessibleFactory(const QString& className, QObject* object) {
  if (className != QLatin1StringView(QLabel::staticMetaObject.className())) return nullptr;
  auto* line = qobject_cast<QLabel*>(object);
  return line != nullptr && IsStatusLine(line) ? new StatusLineAccessible(line) : nullptr;
}
