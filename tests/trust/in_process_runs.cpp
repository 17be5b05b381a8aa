/*
 * Makes the same change to a table's TEL field, kOldDigit to kNewDigit, either through the
 * engine's walk or through the command line's table loop, both inside the calling process. The
 * caller's block size and Env go to both, so one planned fault can be tried on either.
 */
#include "tests/trust/in_process_runs.h"

#include <sstream>

#include "cli/options.h"
#include "cli/run_tables.h"
#include "tools/trust_corpus.h"

namespace trust {

dbf::PrefixWalkReport EngineRun(const std::filesystem::path& path, std::optional<size_t> blockBytes, dbf::Env* env) {
  dbf::PrefixWalkRequest request{path, "TEL", false, {std::string(1, kOldDigit), std::string(1, kNewDigit)}};
  request.blockBytes = blockBytes;
  request.env = env;
  return dbf::RunPrefixWalk(request, {});
}

CliOutcome InProcessCliRun(const std::filesystem::path& path, std::optional<size_t> blockBytes, dbf::Env* env) {
  cli::Options options;
  options.blockBytes = blockBytes;
  options.env = env;
  options.command = cli::Command::Run;
  options.fieldShown = options.fieldName = "TEL";
  options.before = std::string(1, kOldDigit);
  options.after = std::string(1, kNewDigit);
  options.tables = {{path.string(), path}};
  // Separate streams let a test check that a failed run printed no result.
  std::ostringstream out, err;
  const int status = cli::RunTables(options, out, err, false);
  return {status, out.str(), err.str()};
}

}  // namespace trust
