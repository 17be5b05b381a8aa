#include <gtest/gtest.h>

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

#include "app/principal.h"
#include "platform/tbutton.h"
#include "platform/tdirectory_list_box.h"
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
  for (QWidget* focus : std::initializer_list<QWidget*>{window.Quitter, window.DirectoryListBox1,
                                                        window.FileListBox1, window.ListeChamps,
                                                        window.PrefixeAvant}) {
    SCOPED_TRACE(focus->objectName().toStdString());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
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
