/*
 * Checks which keys click a TButton, using two buttons in a real, active window. Enter and Space
 * act on the focused button, Escape on the one marked as cancel, and Alt with the underlined
 * letter on its own button. Clicks are counted with signal spies.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "platform/tbutton.h"

namespace {

class TButtonTest : public ::testing::Test {
 protected:
  TButtonTest() {
    ok = new TButton(QStringLiteral("&Transformer..."), &window);
    cancel = new TButton(QStringLiteral("&Quitter"), &window);
    cancel->move(0, 40);
    cancel->SetCancel(true);
    window.show();
    window.activateWindow();
    // Focus and shortcuts need an active window. EXPECT is used because ASSERT returns from the
    // function, which a constructor does not allow.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  QWidget window;
  TButton* ok;
  TButton* cancel;
};

TEST_F(TButtonTest, NeverADefaultButton) {
  EXPECT_FALSE(ok->autoDefault());
  EXPECT_FALSE(ok->isDefault());
}

TEST_F(TButtonTest, EnterAndSpaceClickOnlyTheFocusedButton) {
  QSignalSpy okClicks(ok, &QPushButton::clicked);
  QSignalSpy cancelClicks(cancel, &QPushButton::clicked);
  ok->setFocus();
  QTest::keyClick(ok, Qt::Key_Return);
  // Key_Return is the main key and Key_Enter the one on the keypad; both must click.
  QTest::keyClick(ok, Qt::Key_Enter);
  QTest::keyClick(ok, Qt::Key_Space);
  EXPECT_EQ(okClicks.count(), 3);
  EXPECT_EQ(cancelClicks.count(), 0);
}

TEST_F(TButtonTest, EscapeClicksTheCancelButtonWhileItIsEnabled) {
  QSignalSpy cancelClicks(cancel, &QPushButton::clicked);
  ok->setFocus();
  // Sent to the window while the other button has the focus, so the cancel button is found without
  // being focused.
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_EQ(cancelClicks.count(), 1);
  cancel->setEnabled(false);
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_EQ(cancelClicks.count(), 1);
}

TEST_F(TButtonTest, ADisabledButtonIgnoresItsAltKeyAndEnter) {
  QSignalSpy okClicks(ok, &QPushButton::clicked);
  QTest::keyClick(&window, Qt::Key_T, Qt::AltModifier);
  // A mnemonic presses the button and releases it a moment later.
  EXPECT_TRUE(QTest::qWaitFor([&] { return okClicks.count() == 1; }, 1000)) << "enabled, Alt+T clicks it";
  ok->setEnabled(false);
  QTest::keyClick(&window, Qt::Key_T, Qt::AltModifier);
  QTest::keyClick(ok, Qt::Key_Return);
  // A mnemonic's click comes late, so the test waits before concluding that none came; the count
  // stays at the one from before.
  QTest::qWait(300);
  EXPECT_EQ(okClicks.count(), 1);
}

TEST_F(TButtonTest, CancelCanBeTakenBack) {
  QSignalSpy cancelClicks(cancel, &QPushButton::clicked);
  cancel->SetCancel(false);
  EXPECT_FALSE(cancel->Cancel());
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_EQ(cancelClicks.count(), 0);
}

}  // namespace
