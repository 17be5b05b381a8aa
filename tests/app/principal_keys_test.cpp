#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

#include "app/principal.h"
#include "platform/tbutton.h"
#include "platform/tdirectory_list_box.h"
#include "platform/tdrive_combo_box.h"
#include "platform/tfile_list_box.h"

namespace {

// The window shown and active, as the keyboard needs it.
class PrincipalKeysTest : public ::testing::Test {
 protected:
  PrincipalKeysTest() {
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  // Waits out a mnemonic's press-and-release.
  static void Settle() { QTest::qWait(250); }

  TPrincipal window{96};
};

TEST_F(PrincipalKeysTest, EscapeClosesTheWindowFromAnyControl) {
  for (QWidget* focus : std::initializer_list<QWidget*>{window.Quitter, window.DirectoryListBox1, window.FileListBox1,
                                                        window.ListeChamps, window.PrefixeAvant}) {
    SCOPED_TRACE(focus->objectName().toStdString());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
  }
}

// An open drop-down list takes Escape for itself: the list closes and the
// window stays; the next Escape, with no list open, closes the window.
TEST_F(PrincipalKeysTest, EscapeInAnOpenDropDownClosesOnlyTheList) {
  for (QComboBox* list : std::initializer_list<QComboBox*>{window.DriveComboBox1, window.ListeChamps,
                                                           window.PrefixeAvant, window.PrefixeApres}) {
    SCOPED_TRACE(list->objectName().toStdString());
    if (list->count() == 0) list->addItems({QStringLiteral("A"), QStringLiteral("B")});
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);  // opens the list as Alt+Down does
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->view()->isVisible(); }, 1000));
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    // Through the window system, as a keyboard sends it: the open list takes it.
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list->view()->isVisible(); }, 1000)) << "the list closed";
    QTest::qWait(50);
    EXPECT_TRUE(window.isVisible()) << "the window stayed";
    // The offscreen platform leaves the window inactive and without focus
    // once the list has closed, where a desktop gives both back.
    QApplication::setActiveWindow(&window);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 1000))
        << "with no list open, Escape closes the window";
  }
}

TEST_F(PrincipalKeysTest, EscapeDoesNothingWhileQuitterIsDisabled) {
  window.Quitter->setEnabled(false);
  window.FileListBox1->setFocus();
  QTest::keyClick(window.FileListBox1, Qt::Key_Escape);
  EXPECT_TRUE(window.isVisible());
}

TEST_F(PrincipalKeysTest, AltQCloses) {
  QTest::keyClick(&window, Qt::Key_Q, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 1000));
}

TEST_F(PrincipalKeysTest, AltTDoesNothingWhileTransfererIsDisabled) {
  QSignalSpy clicks(window.Transferer, &QPushButton::clicked);
  QTest::keyClick(&window, Qt::Key_T, Qt::AltModifier);
  Settle();
  EXPECT_EQ(clicks.count(), 0);
  window.Transferer->setEnabled(true);
  QTest::keyClick(&window, Qt::Key_T, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return clicks.count() == 1; }, 1000));
}

TEST_F(PrincipalKeysTest, EnterClicksNoButtonUnlessItHasTheFocus) {
  window.Transferer->setEnabled(true);
  QSignalSpy transfers(window.Transferer, &QPushButton::clicked);
  window.PrefixeAvant->setFocus();
  QTest::keyClick(window.PrefixeAvant, Qt::Key_Return);
  window.FileListBox1->setFocus();
  QTest::keyClick(window.FileListBox1, Qt::Key_Return);
  EXPECT_EQ(transfers.count(), 0);
  EXPECT_TRUE(window.isVisible());

  window.Transferer->setFocus();
  QTest::keyClick(window.Transferer, Qt::Key_Return);
  EXPECT_EQ(transfers.count(), 1);
  window.Quitter->setFocus();
  QTest::keyClick(window.Quitter, Qt::Key_Return);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(PrincipalKeysTest, ADisabledTransfererCannotBeClicked) {
  QSignalSpy clicks(window.Transferer, &QPushButton::clicked);
  QTest::mouseClick(window.Transferer, Qt::LeftButton);
  QTest::keyClick(window.Transferer, Qt::Key_Return);
  EXPECT_EQ(clicks.count(), 0);
}

TEST_F(PrincipalKeysTest, NoControlIsActiveUntilFocusMovesToTheFirstTabStop) {
  // Transferer, first in the tab order, is disabled: focus lands on Quitter.
  EXPECT_EQ(QApplication::focusWidget(), window.Quitter);
}

}  // namespace
