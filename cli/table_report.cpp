/*
 * Turns the report of one table's walk into the French lines shown to the user. DescribeWalk picks
 * the main line by how the walk ended: a completed walk fills out and sets done, while the other
 * ends write to err and leave done false. Lines about records that do not fit, the journal and the
 * index are then appended to err, so a completed table can fill both streams. With simulate set,
 * counts are worded in the conditional.
 */
#include "cli/table_report.h"

#include <algorithm>

#include "cli/code_page.h"
#include "cli/french_count.h"

namespace cli {

namespace {

std::string Visited(int64_t count) {
  return FrenchCount(count, "enregistrement parcouru", "enregistrements parcourus");
}

std::string Changed(int64_t count, bool simulate) {
  return simulate ? FrenchCount(count, "serait modifié", "seraient modifiés")
                  : FrenchCount(count, "modifié", "modifiés");
}

// The engine's sentence, closed by its full stop so that another can follow.
std::string EngineMessage(const dbf::PrefixWalkReport& report) {
  std::string message = report.error ? DisplayMessage(report.error->message) : std::string("Erreur inconnue.");
  // The empty test comes first because back() needs at least one character. An empty message
  // becomes a lone full stop, and one ending in ! or ? stays as it is.
  if (message.empty() || std::string_view(".!?").find(message.back()) == std::string_view::npos) {
    message += '.';
  }
  return message;
}

// How many record numbers the line of the records that do not fit names;
// --details names them all.
constexpr size_t kNamedOnTheLine = 20;

// The records that begin with the old prefix but would be cut by the new
// one: counted on the result line, named on the error stream.
std::string NotFittingCount(int64_t count, bool simulate) {
  return ", " + FrenchCount(count, simulate ? "ne tiendrait pas" : "ne tient pas",
                            simulate ? "ne tiendraient pas" : "ne tiennent pas");
}

std::string NotFittingNames(const std::string& name, const dbf::PrefixWalkReport& report, bool simulate) {
  // The caller asks for this line only when notFitting is above 0. The sentence agrees with that
  // count: 1 takes the singular forms, 2 or more the plural.
  std::string line = name + " : " +
                     FrenchCount(report.notFitting, "enregistrement commence", "enregistrements commencent") +
                     " par l'ancien préfixe mais " + (report.notFitting > 1 ? "leur" : "son") +
                     " texte ne tiendrait pas dans le champ avec le nouveau, faute de blancs en fin de champ ; " +
                     (simulate
                          ? (report.notFitting > 1 ? "ils seraient laissés tels quels" : "il serait laissé tel quel")
                          : (report.notFitting > 1 ? "ils sont laissés tels quels" : "il est laissé tel quel")) +
                     " : n° ";
  // Bounded by the list as well as by the limit, so the loop never reads past the records the
  // report holds.
  const size_t shown = std::min(report.notFittingRecords.size(), kNamedOnTheLine);
  for (size_t i = 0; i < shown; ++i) line += (i > 0 ? ", " : "") + std::to_string(report.notFittingRecords[i]);
  // Counted from the total, not from the list, so records missing from the list are still
  // announced. With 25 that do not fit and 25 listed, 20 are named and 5 are left as others.
  const int64_t others = report.notFitting - static_cast<int64_t>(shown);
  if (others > 0) line += " et " + std::to_string(others) + " autres (--simulation --details les montre tous)";
  return line + "\n";
}

// Whether there is a file that the refusal left alone.
bool NamesAFile(const dbf::PrefixWalkReport& report) {
  // With these two kinds there is no table to call unmodified, so the caller drops that sentence.
  // A report without an error counts as naming a file.
  return !report.error ||
         (report.error->kind != dbf::ErrorKind::NotFound && report.error->kind != dbf::ErrorKind::NotARegularFile);
}

}  // namespace

TableOutcome DescribeWalk(std::string_view table, const dbf::PrefixWalkReport& report, bool simulate) {
  const std::string name(table);
  TableOutcome outcome;
  // There is no default: an end added to WalkEnd needs its own case, or the outcome carries
  // nothing but the warnings below.
  switch (report.end) {
    case dbf::WalkEnd::Completed:
      outcome.done = true;
      outcome.out = name + " : " + Visited(report.visited) + ", " + Changed(report.changed, simulate) +
                    (report.notFitting > 0 ? NotFittingCount(report.notFitting, simulate) : "") +
                    (simulate ? " (simulation : rien n'a été écrit)" : "") + "\n";
      break;
    case dbf::WalkEnd::Interrupted:
      outcome.err = name + " : interrompu après " + FrenchCount(report.visited, "enregistrement", "enregistrements") +
                    " sur " + std::to_string(report.recordCount) + ", " + Changed(report.changed, simulate) +
                    (simulate ? " jusque-là (simulation : rien n'a été écrit)"
                              : " et enregistrés ; relancez la même commande pour terminer") +
                    "\n";
      break;
    case dbf::WalkEnd::Refused:
      outcome.err = name + " : " + EngineMessage(report) +
                    (NamesAFile(report) ? " La table n'a pas été modifiée." : "") + "\n";
      break;
    case dbf::WalkEnd::Failed:
      outcome.err = name + " : " + EngineMessage(report) + " La transformation n'est pas terminée : arrêtée après " +
                    FrenchCount(report.visited, "enregistrement", "enregistrements") + " sur " +
                    std::to_string(report.recordCount) + ".\n";
      break;
  }
  // A refusal already says what became of the table, so no list of skipped records follows it.
  if (report.notFitting > 0 && report.end != dbf::WalkEnd::Refused)
    outcome.err += NotFittingNames(name, report, simulate);
  // This warning and the next are tested whatever the end was, but not for a simulation, which
  // writes nothing to the table and so has nothing to undo or reindex.
  if (report.journalError && !simulate) {
    outcome.err += name + " : " + DisplayMessage(report.journalError->message) +
                   " Cette transformation ne pourra pas être annulée.\n";
  }
  if (report.indexOutOfDate && !simulate) {
    outcome.err += name +
                   " : l'index de cette table ne correspond plus à ses données ; il doit être "
                   "reconstruit par le programme qui l'utilise\n";
  }
  return outcome;
}

std::string DescribeNotStarted(std::string_view table) {
  return std::string(table) + " : pas commencée, la commande a été interrompue\n";
}

}  // namespace cli
