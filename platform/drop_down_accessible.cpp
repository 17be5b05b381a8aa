/*
 * Answers assistive technology's questions about a combo box from the live widget, with no copy of
 * the text or state to refresh when the selection changes. The factory decides which combo boxes
 * get this interface; Qt then asks it for texts, the child and the actions. The combo box's view
 * is both the one child and the test of whether an action opens or closes the list.
 */
#include "platform/drop_down_accessible.h"

#include <QAbstractItemView>
#include <QComboBox>

#include "platform/keyboard_reach.h"

DropDownAccessible::DropDownAccessible(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

// The cast is unchecked; it holds because the constructor accepts nothing but a QComboBox.
QComboBox* DropDownAccessible::List() const { return static_cast<QComboBox*>(widget()); }

QString DropDownAccessible::text(QAccessible::Text type) const {
  switch (type) {
    case QAccessible::Name: {
      // The widget's own answer is its accessible name, else its label's.
      const QString name = QAccessibleWidget::text(type);
      return name.isEmpty() ? List()->currentText() : name;
    }
    case QAccessible::Value: return List()->currentText();
    case QAccessible::Accelerator: {
      const QKeySequence keys = KeyboardReach(List());
      // A key sequence from KeyboardReach wins over the label's letter, and Down is reported when
      // neither exists.
      if (!keys.isEmpty()) return keys.toString(QKeySequence::NativeText);
      // The underlined letter of the label whose buddy it is.
      const QKeySequence label(QAccessibleWidget::text(type), QKeySequence::PortableText);
      if (!label.isEmpty()) return label.toString(QKeySequence::NativeText);
      return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
    }
    default: return QAccessibleWidget::text(type);
  }
}

void* DropDownAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The result is a void pointer, so the conversion to the text interface must happen here: that
  // base is a different subobject from the one QAccessibleWidget occupies, and a plain `this`
  // would have the wrong address.
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QString DropDownAccessible::text(int startOffset, int endOffset) const {
  const QString shown = List()->currentText();
  if (startOffset < 0) startOffset = 0;
  // A negative or too large end means the end of the text. For "Paris", offsets 1 and -1 give
  // "aris", while 3 and 2 give an empty string.
  if (endOffset < 0 || endOffset > shown.size()) endOffset = static_cast<int>(shown.size());
  return startOffset >= endOffset ? QString() : shown.mid(startOffset, endOffset - startOffset);
}

int DropDownAccessible::characterCount() const { return static_cast<int>(List()->currentText().size()); }

// Nothing can be selected, yet both offsets are written so that the caller does not read unset
// values.
void DropDownAccessible::selection(int, int* startOffset, int* endOffset) const {
  *startOffset = 0;
  *endOffset = 0;
}

QRect DropDownAccessible::characterRect(int) const { return rect(); }

// The whole text is reported as one run without attributes, whichever offset is asked about.
QString DropDownAccessible::attributes(int, int* startOffset, int* endOffset) const {
  *startOffset = 0;
  *endOffset = characterCount();
  return QString();
}

int DropDownAccessible::childCount() const { return List()->view() != nullptr ? 1 : 0; }

QAccessibleInterface* DropDownAccessible::child(int index) const {
  return index == 0 ? QAccessible::queryAccessibleInterface(List()->view()) : nullptr;
}

int DropDownAccessible::indexOfChild(const QAccessibleInterface* child) const {
  return child != nullptr && child->object() == List()->view() ? 0 : -1;
}

// The pop-up list is a window of its own, found through child(0).
QAccessibleInterface* DropDownAccessible::childAt(int, int) const { return nullptr; }

QStringList DropDownAccessible::actionNames() const { return {showMenuAction(), pressAction()}; }

void DropDownAccessible::doAction(const QString& actionName) {
  // Both names toggle the list, so what an action does depends on whether the view is visible at
  // that moment.
  if (actionName != showMenuAction() && actionName != pressAction()) return;
  if (List()->view()->isVisible()) {
    List()->hidePopup();
  } else {
    List()->showPopup();
  }
}

QStringList DropDownAccessible::keyBindingsForAction(const QString& actionName) const {
  if (actionName != showMenuAction() && actionName != pressAction()) return {};
  // Unlike the accelerator text, this lists just what KeyboardReach finds, without the label's
  // letter or Down.
  const QKeySequence keys = KeyboardReach(List());
  return keys.isEmpty() ? QStringList() : QStringList{keys.toString(QKeySequence::NativeText)};
}

QAccessibleInterface* DropDownAccessibleFactory(const QString& className, QObject* object) {
  // Qt offers an object's class name first and then those of its base classes, so a subclass is
  // taken when the search reaches QComboBox, unless an interface was found for it earlier.
  if (className != QLatin1StringView(QComboBox::staticMetaObject.className())) return nullptr;
  auto* list = qobject_cast<QComboBox*>(object);
  if (list == nullptr || list->isEditable()) return nullptr;
  return new DropDownAccessible(list);
}
