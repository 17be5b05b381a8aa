/*
 * Reads the window's controls through Qt's accessibility interfaces, as a screen reader would, and
 * compares role, name, description, value and accelerator with fixed French texts. Each test
 * builds its own TPrincipal, changes it through its controls or its own methods, then queries the
 * interface of the control concerned. Nearly all of it runs without showing the window; only the
 * keyboard test needs it visible and active, because focus and shortcuts depend on that.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "app/principal.h"
#include "feedback/tneatometer.h"
#include "platform/tbutton.h"
#include "platform/tdirectory_list_box.h"
#include "platform/tdrive_combo_box.h"
#include "platform/tfile_list_box.h"

namespace {

// Qt keeps the interface it returns, so callers must not delete it. It can be null for an object
// without one.
QAccessibleInterface* Face(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

// What a screen reader is told of each control that takes the focus, and of
// the meter.
TEST(PrincipalAccessibility, EveryControlSaysWhatItIsForAndWhatItsHintSays) {
  TPrincipal window(96);
  struct Row {
    QWidget* control;
    QAccessible::Role role;
    QString name;
    QString description;
  };
  // Built after the window because the rows hold pointers to its controls. An empty description,
  // as for the meter, is checked as well: it must stay empty.
  const Row rows[] = {
      {window.Transferer, QAccessible::Button, QStringLiteral("Transformer..."),
       QStringLiteral("Lance la transformation des préfixes")},
      {window.Quitter, QAccessible::Button, QStringLiteral("Quitter"), QStringLiteral("Sortie du programme")},
      {window.FileListBox1, QAccessible::List, QStringLiteral("Annuaire"),
       QStringLiteral("Nom de l'annuaire à transformer")},
      {window.DirectoryListBox1, QAccessible::List, QStringLiteral("Répertoire"),
       QStringLiteral("Répertoire qui contient les annuaires")},
      // The long half, which differs from the balloon's short one.
      {window.DriveComboBox1, QAccessible::ComboBox, QStringLiteral("Disque"),
       QStringLiteral("Disque où se trouvent les annuaires")},
      {window.ListeChamps, QAccessible::ComboBox, QStringLiteral("Numéro :"),
       QStringLiteral("Nom du champ sur lequel va porter la transformation du préfixe")},
      {window.PrefixeAvant, QAccessible::ComboBox, QStringLiteral("Avant :"),
       QStringLiteral("Ancien préfixe. Le numéro ne sera transformé que s'il commence par ce chiffre")},
      {window.PrefixeApres, QAccessible::ComboBox, QStringLiteral("Après :"),
       QStringLiteral("Nouveau préfixe. Ce sera le premier chiffre du nouveau numéro")},
      {window.Progression, QAccessible::ProgressBar, QStringLiteral("Progression"), QString()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control->objectName().toStdString());
    QAccessibleInterface* face = Face(row.control);
    // Fatal, since the checks that follow dereference the pointer.
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), row.role);
    EXPECT_EQ(face->text(QAccessible::Name), row.name);
    EXPECT_EQ(face->text(QAccessible::Description), row.description);
  }
  EXPECT_EQ(Face(&window)->role(), QAccessible::Window);
  EXPECT_EQ(Face(&window)->text(QAccessible::Name), QStringLiteral("Transformation des Korvane"));
  // The captions mark the letter that reaches their list; the names do not.
  EXPECT_EQ(window.Label5->text(), QStringLiteral("&Numéro :"));
  // The ampersand sits inside the word here, making V the mnemonic, while the name expected above
  // is plain "Avant :".
  EXPECT_EQ(window.Label3->text(), QStringLiteral("A&vant :"));
  EXPECT_EQ(window.Label4->text(), QStringLiteral("A&près :"));
}

TEST(PrincipalAccessibility, DigitListsTellTheirDigitAsTheirValue) {
  TPrincipal window(96);
  // No digit is selected in a new window, so the value is empty rather than 0.
  EXPECT_EQ(Face(window.PrefixeAvant)->text(QAccessible::Value), QString());
  window.PrefixeAvant->setCurrentIndex(0);
  // The row index equals the digit: row 0 reads as "0" and row 7 as "7".
  window.PrefixeApres->setCurrentIndex(7);
  EXPECT_EQ(Face(window.PrefixeAvant)->text(QAccessible::Value), QStringLiteral("0"));
  EXPECT_EQ(Face(window.PrefixeApres)->text(QAccessible::Value), QStringLiteral("7"));
  // And as their text, where a screen reader looks for what a drop-down
  // list shows when it gets the focus.
  QAccessibleTextInterface* text = Face(window.PrefixeAvant)->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("0"));
  // Named by its label still, whatever digit it holds.
  EXPECT_EQ(Face(window.PrefixeApres)->text(QAccessible::Name), QStringLiteral("Après :"));
}

TEST(PrincipalAccessibility, MeterValueIsThePercentageOfTheRun) {
  TPrincipal window(96);
  // Fetched once and read again after the meter changes, so it must report the live state and not
  // a copy from this moment.
  QAccessibleValueInterface* value = Face(window.Progression)->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->currentValue().toInt(), 0);
  window.Progression->SetTotal(8);
  window.Progression->SetCompleted(3);
  // 3 of 8 is 37.5 per cent; the fraction is dropped, not rounded up to 38.
  EXPECT_EQ(value->currentValue().toInt(), 37);
  EXPECT_EQ(value->maximumValue().toInt(), 100);
}

TEST(PrincipalAccessibility, RunLineIsANotificationNamedByTheWholeLine) {
  TPrincipal window(96);
  // The role sets the run line apart from the plain label beside it, which stays static text.
  EXPECT_EQ(Face(window.Resultat)->role(), QAccessible::Notification);
  EXPECT_EQ(Face(window.Auteur)->role(), QAccessible::StaticText);
  const QString line = QStringLiteral(
      "« UN ANNUAIRE AU NOM BIEN PLUS LONG QUE LE PANNEAU NE PEUT EN MONTRER.DBF » : 40 enregistrements "
      "parcourus, 34 numéros changés.");
  window.ShowRunResult(line);
  // Proves that the line really was too long for the panel; otherwise the next check could pass on
  // the displayed text alone.
  EXPECT_NE(window.Resultat->text(), line);  // shortened on screen
  EXPECT_EQ(Face(window.Resultat)->text(QAccessible::Name), line);
  window.ShowCredit();
  // Going back to the credit must also clear the name, or the finished run would still be read
  // out.
  EXPECT_EQ(Face(window.Resultat)->text(QAccessible::Name), QString());
}

// Alt+N, Alt+V and Alt+P reach the field list and the two digit lists from
// anywhere in the window.
TEST(PrincipalAccessibility, AltLettersReachTheThreeDropDownLists) {
  TPrincipal window(96);
  window.show();
  window.activateWindow();
  // Without an active window focusWidget() is null and the shortcuts do not fire, so the test
  // stops here if activation fails.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const std::pair<Qt::Key, QWidget*> keys[] = {
      {Qt::Key_N, window.ListeChamps}, {Qt::Key_V, window.PrefixeAvant}, {Qt::Key_P, window.PrefixeApres}};
  for (const auto& [key, control] : keys) {
    SCOPED_TRACE(control->objectName().toStdString());
    // Each pass starts from the file list, so the focus found afterwards was moved by this key and
    // not left by the pass before.
    window.FileListBox1->setFocus();
    QTest::keyClick(window.FileListBox1, key, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), control);
    // Both sides use the platform's own spelling of the shortcut, so the comparison does not
    // depend on how Alt is written there.
    EXPECT_EQ(Face(control)->text(QAccessible::Accelerator),
              QKeySequence(Qt::ALT | key).toString(QKeySequence::NativeText));
  }
}

}  // namespace
