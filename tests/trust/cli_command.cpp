/*
 * Builds the argument list with the program first and the table last; the digits come from the
 * corpus constants, so runs and expected results agree.
 */
#include "tests/trust/cli_command.h"

#include "tools/trust_corpus.h"

namespace trust {

std::vector<std::string> CliRunCommand(const std::filesystem::path& table, bool simulate) {
  std::vector<std::string> command{KORVANE_CLI};
  if (simulate) command.push_back("--simulation");
  command.insert(command.end(), {"--champ", "TEL", "--avant", std::string(1, kOldDigit), "--apres",
                                 std::string(1, kNewDigit), table.string()});
  return command;
}

}  // namespace trust
