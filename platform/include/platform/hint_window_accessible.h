#pragma once

#include <QAccessibleWidget>

class THintWindow;

// A hint window, the plain box or any window derived from it (the balloons),
// as assistive technology sees it: a tooltip whose name is the hint it shows.
class HintWindowAccessible : public QAccessibleWidget {
 public:
  explicit HintWindowAccessible(THintWindow* window);

  QString text(QAccessible::Text type) const override;
};

// The interface above for every hint window; nullptr for any other object.
QAccessibleInterface* HintWindowAccessibleFactory(const QString& className, QObject* object);

// Tells assistive technology that the hint `window` shows has changed.
void NotifyHintText(THintWindow* window);
