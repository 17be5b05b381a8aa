/*
 * Presents a marked QLabel to assistive technology as a notification. The mark is a dynamic
 * property that the factory checks, so a label has to be marked before its accessible interface is
 * first requested. AnnounceStatus stores the whole text as the accessible name and sends an event
 * if that name changed, is not empty and the line is visible.
 */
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
  // A screen reader speaks a notification as it appears, wherever the focus
  // is; a name that changes it speaks only on the focused control.
  if (!whole.isEmpty() && line->isVisible()) {
    QAccessibleEvent shown(line, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
  }
}

StatusLineAccessible::StatusLineAccessible(QLabel* line) : QAccessibleWidget(line, QAccessible::Notification) {}

QString StatusLineAccessible::text(QAccessible::Text type) const {
  if (type == QAccessible::Name || type == QAccessible::Value) {
    const QLabel* line = static_cast<const QLabel*>(widget());
    // The label's own text serves until an accessible name has been set.
    return line->accessibleName().isEmpty() ? line->text() : line->accessibleName();
  }
  return QAccessibleWidget::text(type);
}

QAccessibleInterface* StatusLineAccessibleFactory(const QString& className, QObject* object) {
  // Qt asks again for each base class name, so a subclass of QLabel also arrives here as QLabel.
  if (className != QLatin1StringView(QLabel::staticMetaObject.className())) return nullptr;
  auto* line = qobject_cast<QLabel*>(object);
  return line != nullptr && IsStatusLine(line) ? new StatusLineAccessible(line) : nullptr;
}
