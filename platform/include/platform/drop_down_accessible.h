#pragma once

#include <QAccessibleWidget>

class QComboBox;

// A drop-down list as assistive technology sees it. Its name says what the
// list is for: its accessible name, else the text of the label whose buddy it
// is; only a list with neither is named by its current item, as Qt names
// every drop-down list on Linux. The current item is its value, the pop-up
// list its one child, and "showMenu" or "press" opens or closes that list.
//
// Its current item is also its text (read-only), which is where a screen
// reader looks for what a drop-down list shows when it gets the focus.
class DropDownAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit DropDownAccessible(QComboBox* list);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QString text(QAccessible::Text type) const override;

  // The text interface, over the current item's text.
  QString text(int startOffset, int endOffset) const override;
  int characterCount() const override;
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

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
