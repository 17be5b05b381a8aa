#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace trust {

// The command line of korvane-cli's run of the trust tests on `table`: the
// TEL field, old digit 0, new digit 7; with `simulate`, the same simulated.
std::vector<std::string> CliRunCommand(const std::filesystem::path& table, bool simulate = false);

}  // namespace trust
