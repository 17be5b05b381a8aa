#pragma once

#include <QAccessibleWidget>

class QLabel;

// A line that reports what has just happened (the end of a run, say). For
// assistive technology it is a status bar named by its text, and each new text
// is announced as it is set, without the user moving to it.
void MarkAsStatusLine(QLabel* line);
bool IsStatusLine(const QLabel* line);

// Sets the line's text; a changed text is announced.
void SetStatusText(QLabel* line, const QString& text);

class StatusLineAccessible : public QAccessibleWidget {
 public:
  explicit StatusLineAccessible(QLabel* line);

  QString text(QAccessible::Text type) const override;
};

// The interface above for the labels marked as status lines; nullptr for any
// other object.
QAccessibleInterface* StatusLineAccessibleFactory(const QString& className, QObject* object);
