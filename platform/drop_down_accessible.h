#pragma once

#include <QAccessibleWidget>

class QComboBox;

// A drop-down list as assistive technology sees it. Its name says what the
// list is for: its accessible name, else the text of the label whose buddy it
// is; only a list with neither is named by its current item, as Qt names
// every drop-down list on Linux. The current item is its value, the pop-up
// list its one child, and "showMenu" or "press" opens or closes that list.
class DropDownAccessible : public QAccessibleWidget {
 public:
  explicit DropDownAccessible(QComboBox* list);

  QString text(QAccessible::Text type) const override;

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;

  QStringList actionNames() const override;
  void doAction(const QString& actionName) override;
  QStringList keyBindingsForAction(const QString& actionName) const override;

 private:
  QComboBox* List() const;
};

// The interface above for drop-down lists whose text cannot be typed in;
// nullptr for any other object, which keeps Qt's own.
QAccessibleInterface* DropDownAccessibleFactory(const QString& className, QObject* object);
