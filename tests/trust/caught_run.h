#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/trust_corpus.h"

namespace trust {

// Writes `table` at `path`, starts `run` (a korvane-cli run on it, old digit
// 0, new 7), stops it with SIGSTOP once its first block is in the file, calls
// `whileHeld` while it holds the table, lets it go on and checks that it
// ends as if it had been alone. A run that ended, or let go of the table,
// before it could be caught is tried again; false when none was caught.
bool WithRunCaughtPartWay(const DamagedCase& table, const std::filesystem::path& path,
                          const std::vector<std::string>& run, const std::function<void()>& whileHeld);

// The same for CliRunCommand(path) on a directory table of 300,000 records,
// long enough to be caught between its writes, which threads share.
bool WithCliRunCaughtPartWay(const std::filesystem::path& path, const std::function<void()>& whileHeld);

}  // namespace trust
