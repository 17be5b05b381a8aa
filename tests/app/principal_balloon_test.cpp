// The window's balloon hints, offscreen: BalloonHint1 as the stored layout
// makes it, the controls' hints shown as balloons, and the standard hint
// window given back when the window goes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QShortcut>

#include "app/principal.h"
#include "balloon/balloon_globals.h"
#include "balloon/balloon_startup.h"
#include "balloon/system_hint_settings.h"
#include "balloon/tballoonhint.h"
#include "balloon/tballoonhintwindow.h"
#include "feedback/tneatometer.h"
#include "platform/focus_frame.h"
#include "platform/hint_manager.h"
#include "platform/tbevel.h"
#include "platform/tbutton.h"
#include "platform/tdrive_combo_box.h"
#include "platform/tfile_list_box.h"
#include "tests/support/capability_tables.h"

namespace {

// The program's start-up, as main makes it, around the window.
class PrincipalBalloonTest : public ::testing::Test {
 protected:
  PrincipalBalloonTest() : system(test_capabilities::Full()) {
    QObject::connect(&hints, &HintManager::hintWindowCreated, [this] { ++windowsMade; });
  }

  HintManager hints;
  SystemHintSettingsStartup system;
  BalloonStartup balloons;
  int windowsMade = 0;
};

TEST_F(PrincipalBalloonTest, BalloonHint1IsTheLastComponentWithItsStoredValues) {
  TPrincipal window(96);
  TBalloonHint* balloon = window.BalloonHint1;
  ASSERT_NE(balloon, nullptr);
  // The focus ring, which the window adds over its controls, and the
  // window's keyboard shortcuts are no components of the stored layout.
  QObjectList components = window.children();
  components.removeIf([](const QObject* child) {
    return qobject_cast<const FocusFrame*>(child) != nullptr || qobject_cast<const QShortcut*>(child) != nullptr;
  });
  EXPECT_EQ(components.last(), balloon);
  EXPECT_EQ(balloon->objectName(), QStringLiteral("BalloonHint1"));
  EXPECT_EQ(balloon->BorderColor(), clBlack);
  EXPECT_EQ(balloon->Color(), 8454143);
  EXPECT_EQ(balloon->Font().face.family(), QStringLiteral("System"));
  EXPECT_EQ(balloon->Font().face.pixelSize(), 17);
  EXPECT_FALSE(balloon->Font().face.bold());
  EXPECT_FALSE(balloon->Font().face.italic());
  EXPECT_FALSE(balloon->Font().face.underline());
  EXPECT_FALSE(balloon->Font().face.strikeOut());
  EXPECT_EQ(balloon->Font().color, clWindowText);
  EXPECT_EQ(balloon->MaxWidth(), -4);
  EXPECT_EQ(balloon->Operation(), boDefault);
  EXPECT_EQ(balloon->Position(), bpAboveRight);
  EXPECT_EQ(balloon->ShadowDepth(), 8);
  EXPECT_EQ(balloon->Shape(), bsRoundRect);
  EXPECT_EQ(balloon->ShadowStyle(), ssShaded);
  EXPECT_EQ(balloon->Style(), hsDefault);
  EXPECT_TRUE(balloon->Active());
  // Made, then the stored Active: the hint window is made twice.
  EXPECT_EQ(windowsMade, 2);
  EXPECT_EQ(CurrentBalloonHint, balloon->SettingsBlock());
}

TEST_F(PrincipalBalloonTest, TheControlsHintsShowAsBalloonsOfTheDefaultStyle) {
  TPrincipal window(96);
  window.Transferer->setEnabled(true);
  window.Progression->setVisible(true);
  window.show();
  auto* balloon = dynamic_cast<TBalloonHintWindow*>(hints.HintWindow());
  ASSERT_NE(balloon, nullptr);
  EXPECT_EQ(balloon->Settings(), window.BalloonHint1->SettingsBlock());

  struct Case {
    QWidget* control;
    const char* shortHint;  // nullptr: nothing shows
  };
  const Case cases[] = {
      {window.Transferer, "Lance la transformation des préfixes"},
      {window.FileListBox1, "Nom de l'annuaire à transformer"},
      {window.DriveComboBox1, "Disque où se trouvent le(s) annuaire(s)"},
      {window.PrefixeApres, "Nouveau préfixe. Ce sera le premier chiffre du nouveau numéro"},
      {window.Quitter, nullptr},
      {window.Label3, nullptr},
      {window.Bevel1, nullptr},
      {window.Progression, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->objectName().isEmpty() ? "meter" : c.control->objectName().toStdString());
    hints.CancelHint();
    hints.ShowHintAt(c.control, c.control->mapToGlobal(QPoint(4, 4)));
    EXPECT_EQ(balloon->isVisible(), c.shortHint != nullptr);
    if (c.shortHint == nullptr) continue;
    EXPECT_EQ(balloon->Caption(), QString::fromUtf8(c.shortHint));
    // The stored font and colour do not reach a balloon of style hsDefault.
    EXPECT_EQ(balloon->CanvasFont(), *DefaultHintFont);
    EXPECT_EQ(balloon->FillColor(), hints.HintColor());
    EXPECT_EQ(balloon->BorderColor(), clWindowFrame);
    EXPECT_TRUE(balloon->IsHooked());
  }
}

TEST_F(PrincipalBalloonTest, ClosingTheWindowGivesTheStandardHintWindowBack) {
  {
    TPrincipal window(96);
    ASSERT_NE(dynamic_cast<TBalloonHintWindow*>(hints.HintWindow()), nullptr);
  }
  EXPECT_EQ(CurrentBalloonHint, nullptr);
  ASSERT_NE(hints.HintWindow(), nullptr);
  EXPECT_EQ(dynamic_cast<TBalloonWindow*>(hints.HintWindow()), nullptr);
}

}  // namespace
