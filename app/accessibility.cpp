#include "app/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>

#include "app/principal.h"
#include "feedback/tneatometer.h"
#include "platform/focus_frame.h"
#include "platform/hint_text.h"
#include "platform/status_line.h"
#include "platform/tdirectory_list_box.h"
#include "platform/tdrive_combo_box.h"
#include "platform/tfile_list_box.h"

namespace {

// The window is a frame for assistive technology, not a bare pane, so that
// its title is read as the window's.
QAccessibleInterface* PrincipalFactory(const QString& className, QObject* object) {
  if (className != QLatin1StringView(TPrincipal::staticMetaObject.className())) return nullptr;
  auto* window = qobject_cast<TPrincipal*>(object);
  return window != nullptr ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}

// The long half of a hint is what the control is for, at length.
void DescribeByHints(TPrincipal& window) {
  for (QWidget* control : window.findChildren<QWidget*>()) {
    const QString hint = OwnHint(control);
    if (!hint.isEmpty()) control->setAccessibleDescription(GetLongHint(hint));
  }
}

}  // namespace

void MakeAccessible(TPrincipal& window) {
  QAccessible::installFactory(PrincipalFactory);

  // "Numéro :", "Avant :" and "Après :" name the lists below them, and
  // their underlined letters (N for "Numéro", and the letter that sets each
  // digit list's word apart from the other's: aVant, aPrès) reach them with
  // Alt from anywhere in the window.
  window.Label5->setBuddy(window.ListeChamps);
  window.Label3->setBuddy(window.PrefixeAvant);
  window.Label4->setBuddy(window.PrefixeApres);
  // The three lists of step 1 have no label of their own: their frame's
  // words say which is which.
  window.FileListBox1->setAccessibleName(QStringLiteral("Annuaire"));
  window.DirectoryListBox1->setAccessibleName(QStringLiteral("Répertoire"));
  window.DriveComboBox1->setAccessibleName(QStringLiteral("Disque"));
  window.Progression->setAccessibleName(QStringLiteral("Progression"));
  DescribeByHints(window);
  // What a run did is announced as soon as the bottom panel shows it.
  MarkAsStatusLine(window.Resultat);

  // Made after every control, so that it lies over them all.
  new FocusFrame(&window);
}
