#include "cli/table_report.h"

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
  std::string message =
      report.error ? DisplayMessage(report.error->message) : std::string("Erreur inconnue.");
  if (message.empty() || std::string_view(".!?").find(message.back()) == std::string_view::npos) {
    message += '.';
  }
  return message;
}

// Whether there is a file that the refusal left alone.
bool NamesAFile(const dbf::PrefixWalkReport& report) {
  return !report.error || (report.error->kind != dbf::ErrorKind::NotFound &&
                           report.error->kind != dbf::ErrorKind::NotARegularFile);
}

}  // namespace

TableOutcome DescribeWalk(std::string_view table, const dbf::PrefixWalkReport& report,
                          bool simulate) {
  const std::string name(table);
  TableOutcome outcome;
  switch (report.end) {
    case dbf::WalkEnd::Completed:
      outcome.done = true;
      outcome.out = name + " : " + Visited(report.visited) + ", " +
                    Changed(report.changed, simulate) +
                    (simulate ? " (simulation : rien n'a été écrit)" : "") + "\n";
      break;
    case dbf::WalkEnd::Interrupted:
      outcome.err = name + " : interrompu après " +
                    FrenchCount(report.visited, "enregistrement", "enregistrements") + " sur " +
                    std::to_string(report.recordCount) + ", " + Changed(report.changed, simulate) +
                    (simulate ? " jusque-là (simulation : rien n'a été écrit)"
                              : " et enregistrés ; relancez la même commande pour terminer") +
                    "\n";
      break;
    case dbf::WalkEnd::Refused:
      outcome.err = name + " : " + EngineMessage(report) +
                    (NamesAFile(report) ? " La table n'a pas été modifiée." : "") + "\n";
      break;
    case dbf::WalkEnd::Failed:
      outcome.err = name + " : " + EngineMessage(report) +
                    " La transformation n'est pas terminée : arrêtée après " +
                    FrenchCount(report.visited, "enregistrement", "enregistrements") + " sur " +
                    std::to_string(report.recordCount) + ".\n";
      break;
  }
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
