/*
 * Asks Qt's accessibility layer what a screen reader would be told about drop-down lists, hint
 * windows and status lines, then tests the keys that move the focus and the ring drawn around the
 * focused control. The tests obtain an object's interface through Face and then change the widget,
 * which shows that names and values are read afresh and not stored at the first query. Tests that
 * depend on focus or on a pop-up show the window first and wait for it, because an inactive window
 * receives no keyboard focus.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAbstractItemView>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include "platform/drop_down_accessible.h"
#include "platform/focus_frame.h"
#include "platform/hint_window.h"
#include "platform/keyboard_reach.h"
#include "platform/status_line.h"

namespace {

// Qt creates the interface on the first query and keeps it for the object, so callers must not
// delete it. Null means that no interface exists.
QAccessibleInterface* Face(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

// A window with one drop-down list of three digits, "1" current.
struct DropDownWindow {
  // The window is the parent of both widgets and deletes them. The label is not tied to the list
  // here; a test that wants that calls setBuddy itself.
  DropDownWindow() {
    list = new QComboBox(&window);
    list->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    label = new QLabel(QStringLiteral("Avant :"), &window);
  }
  QWidget window;
  QComboBox* list = nullptr;
  QLabel* label = nullptr;
};

TEST(DropDownAccessible, NameSaysWhatTheListIsForAndTheValueWhatItHolds) {
  struct Case {
    const char* name;
    bool buddy;
    const char* accessibleName;
    const char* expected;
  };
  // The rows fix the order of precedence: the list's own accessible name wins over the label tied
  // to it, and the label wins over the current item.
  const Case cases[] = {
      {"named by the label tied to it", true, "", "Avant :"},
      {"its own accessible name first", true, "Ancien préfixe", "Ancien préfixe"},
      {"an accessible name without a label", false, "Disque", "Disque"},
      {"neither: named by its current item, as Qt does", false, "", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window for each row, so that no buddy or name is carried over from the row before.
    DropDownWindow w;
    if (c.buddy) w.label->setBuddy(w.list);
    w.list->setAccessibleName(QString::fromUtf8(c.accessibleName));
    QAccessibleInterface* face = Face(w.list);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::ComboBox);
    EXPECT_EQ(face->text(QAccessible::Name), QString::fromUtf8(c.expected));
    EXPECT_EQ(face->text(QAccessible::Value), QStringLiteral("1"));
    // Read through the interface obtained earlier: index 2 is the third item, so the value goes
    // from "1" to "3" while the name is left to the label.
    w.list->setCurrentIndex(2);
    EXPECT_EQ(face->text(QAccessible::Value), QStringLiteral("3"));
  }
}

TEST(DropDownAccessible, LabelledByItsBuddyAndItsOnlyChildIsThePopUpList) {
  DropDownWindow w;
  w.label->setBuddy(w.list);
  QAccessibleInterface* face = Face(w.list);
  const auto labels = face->relations(QAccessible::Label);
  ASSERT_EQ(labels.size(), 1);
  // A relation pairs the other object's interface with the kind of relation; `first` is the
  // interface, here the label's.
  EXPECT_EQ(labels[0].first->object(), w.label);

  ASSERT_EQ(face->childCount(), 1);
  // The child must be the view itself and not some container around it, so that a reader finds the
  // three digits directly below it.
  EXPECT_EQ(face->child(0)->object(), static_cast<QObject*>(w.list->view()));
  EXPECT_EQ(face->indexOfChild(face->child(0)), 0);
  EXPECT_EQ(face->child(0)->childCount(), 3);
}

TEST(DropDownAccessible, ShowMenuOpensAndClosesThePopUp) {
  DropDownWindow w;
  w.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
  QAccessibleActionInterface* actions = Face(w.list)->actionInterface();
  ASSERT_NE(actions, nullptr);
  EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
  // The same action both opens and closes: the first call shows the view, the second hides it.
  actions->doAction(QAccessibleActionInterface::showMenuAction());
  EXPECT_TRUE(w.list->view()->isVisible());
  actions->doAction(QAccessibleActionInterface::showMenuAction());
  EXPECT_FALSE(w.list->view()->isVisible());
}

TEST(DropDownAccessible, AnEditableListKeepsQtsOwnInterface) {
  QWidget window;
  auto* list = new QComboBox(&window);
  list->setEditable(true);
  // The cast gives null when the interface is of another class. The next check makes sure that
  // this is not merely a missing interface.
  EXPECT_EQ(dynamic_cast<DropDownAccessible*>(Face(list)), nullptr);
  EXPECT_NE(Face(list), nullptr);
}

TEST(KeyboardReach, KeysGiveTheFocusToAnEnabledShownControlOnly) {
  DropDownWindow w;
  // Serves twice: as the place the focus starts from, and as a control without keys of its own.
  auto* other = new QComboBox(&w.window);
  SetKeyboardReach(w.list, QKeySequence(Qt::ALT | Qt::Key_V));
  EXPECT_EQ(KeyboardReach(w.list), QKeySequence(Qt::ALT | Qt::Key_V));
  EXPECT_TRUE(KeyboardReach(other).isEmpty());
  w.window.show();
  w.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));

  // Puts the focus on `focus`, types Alt+V there and returns the widget that has the focus
  // afterwards. Getting `other` back means that the keys moved nothing.
  const auto pressFrom = [&](QWidget* focus) {
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_V, Qt::AltModifier);
    return QApplication::focusWidget();
  };
  EXPECT_EQ(pressFrom(other), w.list);
  w.list->setEnabled(false);
  EXPECT_EQ(pressFrom(other), other);
  // Enabled again before it is hidden, so that being hidden is the one reason left for the keys to
  // be refused.
  w.list->setEnabled(true);
  w.list->hide();
  EXPECT_EQ(pressFrom(other), other);

  // A screen reader tells the keys with the list.
  w.list->show();
  // Built from the key sequence and not written out, since the native text of Alt+V differs
  // between platforms and languages.
  const QString altV = QKeySequence(Qt::ALT | Qt::Key_V).toString(QKeySequence::NativeText);
  EXPECT_EQ(Face(w.list)->text(QAccessible::Accelerator), altV);
  EXPECT_EQ(Face(w.list)->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
            QStringList{altV});
}

// A hint window derived from the plain one, as the balloons are.
class DerivedHintWindow : public THintWindow {};

// The derived class adds nothing, so the second pass shows that a subclass keeps the role and the
// name of its base.
TEST(HintWindowAccessible, EveryHintWindowIsATooltipNamedByItsHint) {
  THintWindow plain;
  DerivedHintWindow derived;
  for (THintWindow* window : std::initializer_list<THintWindow*>{&plain, &derived}) {
    window->SetCaption(QStringLiteral("Nom de l'annuaire à transformer"));
    QAccessibleInterface* face = Face(window);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::ToolTip);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Nom de l'annuaire à transformer"));
    // The interface is the one obtained before the change, so its name has to follow the caption.
    window->SetCaption(QStringLiteral("Disque"));
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Disque"));
  }
}

TEST(StatusLine, ANotificationNamedByItsWholeLine) {
  QWidget window;
  auto* line = new QLabel(&window);
  auto* plain = new QLabel(QStringLiteral("crédit"), &window);
  // Marked before its interface is first asked for, because Qt keeps the interface it has handed
  // out for an object.
  MarkAsStatusLine(line);
  EXPECT_TRUE(IsStatusLine(line));
  EXPECT_FALSE(IsStatusLine(plain));
  EXPECT_EQ(Face(plain)->role(), QAccessible::StaticText);
  QAccessibleInterface* face = Face(line);
  EXPECT_EQ(face->role(), QAccessible::Notification);

  const QString whole = QStringLiteral("ANNUAIRE.DBF : 40 enregistrements parcourus, 34 numéros changés.");
  line->setText(QStringLiteral("ANNUAIRE.DBF : 40 …ros changés."));  // shortened on screen
  // The label holds the shortened text while the whole line is passed separately; name and value
  // must come from the latter.
  AnnounceStatus(line, whole);
  EXPECT_EQ(face->text(QAccessible::Name), whole);
  EXPECT_EQ(face->text(QAccessible::Value), whole);
  // Both the announced line and the label are emptied, and the earlier message must not linger as
  // the name.
  AnnounceStatus(line, QString());
  line->clear();
  EXPECT_EQ(face->text(QAccessible::Name), QString());
}

}  // namespace

namespace {

TEST(FocusFrame, RingLiesAroundTheControlOutsideIt) {
  struct Case {
    const char* name;
    QRect control;
    int gap;
    int width;
    QRect ring;
  };
  const Case cases[] = {
      {"one pixel away, two wide", QRect(10, 20, 100, 30), 1, 2, QRect(7, 17, 106, 36)},
      {"touching the control", QRect(10, 20, 100, 30), 0, 1, QRect(9, 19, 102, 32)},
      {"a control at the window's corner reaches outside it", QRect(0, 0, 5, 5), 1, 2, QRect(-3, -3, 11, 11)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The ring's rectangle is the control grown by gap + width on every side. With 1 and 2 that is
    // 3: x 10 - 3 = 7, y 20 - 3 = 17, width 100 + 6 = 106, height 30 + 6 = 36.
    EXPECT_EQ(FocusRingRect(c.control, c.gap, c.width), c.ring);
  }
}

// The ring follows the focus among the window's controls, its inside left to
// the control, and stays put while the focus is in another window.
TEST(FocusFrame, FollowsTheFocusedControl) {
  QWidget window;
  window.resize(300, 200);
  auto* first = new QComboBox(&window);
  first->setGeometry(10, 10, 100, 25);
  auto* second = new QComboBox(&window);
  second->setGeometry(10, 60, 100, 25);
  // Told of no control: it has to find the focused one by itself within the window it is given.
  auto* frame = new FocusFrame(&window);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  for (QComboBox* control : {first, second}) {
    control->setFocus();
    EXPECT_EQ(frame->Control(), control);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->geometry(), FocusRingRect(control->geometry(), FocusFrame::kGap, FocusFrame::kWidth));
    // The mask is in the frame's own coordinates, hence the mapping. The control's centre is cut
    // out of it, while the corner (0, 0) belongs to the ring.
    EXPECT_FALSE(frame->mask().contains(frame->mapFrom(&window, control->geometry().center())));
    EXPECT_TRUE(frame->mask().contains(QPoint(0, 0)));
  }
  // `second` still has the focus from the last pass of the loop, so the ring must follow a move
  // without any change of focus.
  second->move(150, 60);
  EXPECT_EQ(frame->geometry(), FocusRingRect(second->geometry(), FocusFrame::kGap, FocusFrame::kWidth));

  QWidget other;
  auto* elsewhere = new QComboBox(&other);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  elsewhere->setFocus();
  EXPECT_EQ(frame->Control(), second);

  // The ring disappears with its control even though another window is now the active one.
  second->hide();
  EXPECT_FALSE(frame->isVisible());
  // The ring overlaps the window's surface, so it must neither catch clicks meant for what lies
  // below nor take the focus it displays.
  EXPECT_TRUE(frame->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(frame->focusPolicy(), Qt::NoFocus);
}

}  // namespace
