#pragma once

#include <QAccessibleWidget>

class QLabel;

// A line that reports what has just happened (the end of a run, say). For
// assistive technology it is a notification named by its whole text, even
// when the label shows it shortened, and each new text is announced as it
// comes (shown anew), without the user moving to the line.
void MarkAsStatusLine(QLabel* line);
bool IsStatusLine(const QLabel* line);

// Gives the line's whole text to assistive technology; a new text that is not
// empty is announced. Empty forgets the last one, silently.
void AnnounceStatus(QLabel* line, const QString& whole);

class StatusLineAccessible : public QAccessibleWidget {
 public:
  explicit StatusLineAccessible(QLabel* line);

  QString text(QAccessible::Text type) const override;
};

// The interface above for the labels marked as status lines; nullptr for any
// other object.
QAccessibleInterface* StatusLineAccessibleFactory(const QString& className, QObject* object);
