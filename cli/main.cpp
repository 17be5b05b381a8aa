#include <iostream>

#include "cli/exit_status.h"
#include "cli/list_fields.h"
#include "cli/options.h"
#include "cli/run_tables.h"
#include "cli/system.h"
#include "cli/undo_tables.h"
#include "cli/usage.h"

namespace {

int Execute(const cli::Options& options) {
  switch (options.command) {
    case cli::Command::Help: std::cout << cli::HelpText(); return cli::kExitDone;
    case cli::Command::Version: std::cout << cli::VersionText(); return cli::kExitDone;
    case cli::Command::ListFields: return cli::ListFields(options.tables.front(), std::cout, std::cerr);
    case cli::Command::Run: {
      cli::InstallInterruptHandlers();
      cli::Options run = options;
      if (run.details) run.detailColumns = cli::OutputTerminalColumns();
      return cli::RunTables(run, std::cout, std::cerr, cli::ErrorStreamIsTerminal());
    }
    case cli::Command::Undo:
      // An interrupt waits for the table under way to be whole again.
      cli::InstallInterruptHandlers();
      return cli::UndoTables(options, std::cout, std::cerr);
  }
  return cli::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  cli::PrepareConsole();
  cli::TakeSignalsAsErrors();
  const auto options = cli::ParseOptions(cli::CommandLineArguments(argc, argv));
  if (!options) {
    std::cerr << "korvane-cli : " << options.error().message << "\n" << cli::ShortUsage();
    return cli::kExitUsage;
  }
  int status = Execute(*options);
  // A result that did not reach its reader is no success. The tables were
  // all treated (a closed output stops nothing); only their lines are lost.
  if (!std::cout.flush()) {
    std::cerr << "korvane-cli : la sortie standard est fermée ou ne peut plus être écrite (le programme qui "
                 "la lisait s'est peut-être arrêté) : des lignes de résultat sont perdues\n";
    if (status == cli::kExitDone) status = cli::kExitTableFailed;
  }
  // Nor is one whose warnings could not be shown.
  if (!std::cerr.flush() && status == cli::kExitDone) status = cli::kExitTableFailed;
  return status;
}
