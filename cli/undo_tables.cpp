#include "cli/undo_tables.h"

#include "cli/code_page.h"
#include "cli/exit_status.h"
#include "cli/french_count.h"
#include "cli/system.h"
#include "cli/table_report.h"

namespace cli {

namespace {

std::string Reason(const dbf::UndoReport& report) {
  return report.error ? DisplayMessage(report.error->message) : std::string("Erreur inconnue.");
}

// Whether the refusal left a file alone, to say that it is untouched.
bool NamesAFile(const dbf::UndoReport& report) {
  return !report.error || (report.error->kind != dbf::ErrorKind::NotFound &&
                           report.error->kind != dbf::ErrorKind::NotARegularFile);
}

}  // namespace

UndoOutcome DescribeUndo(std::string_view table, const dbf::UndoReport& report) {
  const std::string name(table);
  UndoOutcome outcome;
  switch (report.end) {
    case dbf::UndoEnd::Done:
      outcome.done = true;
      outcome.out = name + " : dernière transformation annulée, " +
                    FrenchCount(report.restored, "enregistrement remis", "enregistrements remis") +
                    " comme avant\n";
      break;
    case dbf::UndoEnd::NothingToUndo:
      outcome.err = name + " : " + Reason(report) + "\n";
      break;
    case dbf::UndoEnd::Refused:
      outcome.err = name + " : " + Reason(report) + (NamesAFile(report) ? " La table n'a pas été modifiée." : "") + "\n";
      break;
    case dbf::UndoEnd::Failed:
      outcome.err = name + " : " + Reason(report) +
                    " L'annulation n'est pas terminée : une partie seulement des enregistrements a repris son "
                    "premier caractère d'avant.\n";
      break;
  }
  if (report.journalLeft) outcome.err += name + " : " + DisplayMessage(report.journalLeft->message) + "\n";
  return outcome;
}

int UndoTables(const Options& options, std::ostream& out, std::ostream& err) {
  bool allDone = true;
  for (const TableArgument& table : options.tables) {
    if (InterruptRequested()) {
      err << DescribeNotStarted(table.shown);
      allDone = false;
      continue;
    }
    const UndoOutcome outcome = DescribeUndo(table.shown, dbf::UndoLastRun(table.path));
    out << outcome.out << std::flush;
    err << outcome.err << std::flush;
    allDone = outcome.done && allDone;
  }
  return allDone ? kExitDone : kExitTableFailed;
}

}  // namespace cli
