// Ctrl+Z in the main window: the table's newest job undone, once the user has
// said yes; Ctrl+Z again undoes the one before.
#include <QApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>

#include "app/principal.h"
#include "app/run_messages.h"
#include "app/undo_messages.h"
#include "dbf/undo.h"
#include "platform/reporter.h"
#include "platform/tfile_list_box.h"

namespace {

// Asks `question`, "Non" by default so that a stray Enter changes nothing.
bool Confirmed(QWidget* parent, const QString& question) {
  QMessageBox box(QMessageBox::Question, QApplication::applicationName(), question, QMessageBox::NoButton, parent);
  QPushButton* yes = box.addButton(QStringLiteral("&Oui"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("&Non"), QMessageBox::NoRole);
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes;
}

}  // namespace

void TPrincipal::CreateUndoShortcut() {
  auto* undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
  undo->setObjectName(QStringLiteral("Annuler"));
  connect(undo, &QShortcut::activated, this, &TPrincipal::AnnulerClick);
}

void TPrincipal::AnnulerClick() {
  if (FRunning) return;
  // The table of the last run made here; before any run, the one selected.
  const std::filesystem::path table = FLastRunTable.empty() ? FileListBox1->FileName() : FLastRunTable;
  if (table.empty()) return;

  const auto last = dbf::FindLastRun(table);
  // A journal that cannot be read is said by the undo's own refusal, and
  // nothing to undo by its message, without asking first; so is a table
  // changed since, which every check before the question finds.
  dbf::UndoReport report;
  bool refused = false;
  auto notStarted = [&] { CurrentReporter().ShowError(ThreadNotStartedMessage(table)); };
  if (last && *last) {
    if (!WhileAnswering([&] { report = dbf::CheckLastRun(table); })) return notStarted();
    refused = report.error.has_value();
    if (!refused && !Confirmed(this, UndoQuestion(table, **last, report))) return;
  }
  // The window answers while the table is written back, on a slow disk too.
  if (!refused && !WhileAnswering([&] { report = dbf::UndoLastRun(table); })) return notStarted();
  ShowRunResult(UndoResultLine(table, report));
  if (const std::optional<QString> failure = UndoFailureMessage(table, report)) {
    if (report.end == dbf::UndoEnd::NothingToUndo) {
      CurrentReporter().ShowWarning(*failure);
    } else {
      CurrentReporter().ShowError(*failure);
    }
  }
  if (report.journalLeft) CurrentReporter().ShowWarning(QString::fromUtf8(report.journalLeft->message));
}
