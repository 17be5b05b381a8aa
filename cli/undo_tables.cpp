/*
 * Undoes the last transformation of each table named on the command line and words the result in
 * French. UndoTables hands ForEachTable a function that runs the engine's undo on one table and
 * passes its report to DescribeUndo. Only a finished undo sets done and fills out; the other ends
 * go to err.
 */
#include "cli/undo_tables.h"

#include "cli/code_page.h"
#include "cli/french_count.h"

namespace cli {

namespace {

std::string Reason(const dbf::UndoReport& report) {
  return report.error ? DisplayMessage(report.error->message) : std::string("Erreur inconnue.");
}

// Whether the refusal left a file alone, to say that it is untouched.
bool NamesAFile(const dbf::UndoReport& report) {
  // Answers no for the two kinds of error where there is no table to describe as unmodified.
  return !report.error ||
         (report.error->kind != dbf::ErrorKind::NotFound && report.error->kind != dbf::ErrorKind::NotARegularFile);
}

}  // namespace

TableOutcome DescribeUndo(std::string_view table, const dbf::UndoReport& report) {
  const std::string name(table);
  TableOutcome outcome;
  switch (report.end) {
    case dbf::UndoEnd::Done: {
      outcome.done = true;
      // What was undone: a run, one that was stopped, or one that reruns
      // finished.
      std::string what = "dernière transformation annulée";
      // With parts at 2 and interrupted false, the text says the run was stopped and then finished
      // by a rerun. With a single part and interrupted true, the whole phrase is replaced instead
      // of extended.
      if (report.parts > 1) {
        what += report.interrupted ? " (interrompue, relancée, puis interrompue encore)"
                                   : " (interrompue, puis terminée par une relance)";
      } else if (report.interrupted) {
        what = "transformation interrompue annulée";
      }
      // The tail about transformations still to undo appears only when left is above 0.
      outcome.out = name + " : " + what + ", " +
                    FrenchCount(report.restored, "enregistrement remis", "enregistrements remis") + " comme avant" +
                    (report.left > 0
                         ? " ; encore " +
                               FrenchCount(static_cast<int64_t>(report.left), "transformation", "transformations") +
                               " à annuler"
                         : "") +
                    "\n";
      break;
    }
    case dbf::UndoEnd::NothingToUndo: outcome.err = name + " : " + Reason(report) + "\n"; break;
    case dbf::UndoEnd::Refused:
      outcome.err = name + " : " + Reason(report) + (NamesAFile(report) ? " La table n'a pas été modifiée." : "") +
                    "\n";
      break;
    case dbf::UndoEnd::Failed:
      outcome.err = name + " : " + Reason(report) +
                    " L'annulation n'est pas terminée : une partie seulement des enregistrements a repris ses "
                    "caractères d'avant ; annuler de nouveau la termine.\n";
      break;
  }
  // Tested after every end, so an undo that is done can still put a line on err.
  if (report.journalLeft) outcome.err += name + " : " + DisplayMessage(report.journalLeft->message) + "\n";
  return outcome;
}

int UndoTables(const Options& options, std::ostream& out, std::ostream& err) {
  return ForEachTable(options.tables, out, err, [](const TableArgument& table) {
    // The engine works on path, while the messages repeat the table as shown.
    return DescribeUndo(table.shown, dbf::UndoLastRun(table.path));
  });
}

}  // namespace cli
