#include "cli/run_tables.h"

#include "cli/details.h"
#include "cli/each_table.h"
#include "cli/progress_line.h"
#include "cli/system.h"
#include "cli/table_report.h"
#include "dbf/env.h"
#include "dbf/prefix_walk.h"

namespace cli {

namespace {

// The system (or the test's Env) that hears the interrupt too: a file
// system that keeps interrupting a read stops retrying it once the user
// asked to stop.
class InterruptibleEnv final : public dbf::EnvWrapper {
 public:
  using EnvWrapper::EnvWrapper;
  bool StopRequested() const override { return InterruptRequested() || Target().StopRequested(); }
};

// The progress line names the file only: a long path would wrap the line
// and defeat the carriage return.
std::string ProgressLabel(const TableArgument& table) {
  const size_t slash = table.shown.find_last_of("/\\");
  if (slash == std::string::npos || slash + 1 == table.shown.size()) return table.shown;
  return table.shown.substr(slash + 1);
}

TableOutcome WalkTable(const Options& options, const TableArgument& table, std::ostream& out, std::ostream& err,
                       bool showProgress) {
  const dbf::PrefixChange change{options.before, options.after};
  // The detail lines go to the output as the walk finds them: a progress
  // line on the same terminal would be drawn across them.
  ProgressLine progress(err, ProgressLabel(table), showProgress && !options.details);
  std::optional<DetailLines> details;
  if (options.details) details.emplace(out, table.shown, change, options.detailColumns);
  dbf::PrefixWalkHooks hooks;
  hooks.started = [&](int64_t recordCount) {
    progress.Start(recordCount);
    if (details) details->Start(recordCount);
  };
  // Told at the line's next whole percent, and at the end of each block of
  // a walk that goes a block at a time: a stop lands at the end of the block
  // being walked, or of the read, for a large table's threads, which see
  // the stop request themselves (InterruptibleEnv).
  hooks.reached = [&progress](int64_t visited) {
    progress.Update(visited);
    return InterruptRequested() ? dbf::kStopWalk : progress.NextCount();
  };
  if (details) {
    hooks.matched = [&](int64_t record, std::string_view before, std::string_view after, dbf::PrefixFit fit) {
      details->Record(record, before, after, fit);
    };
  }
  dbf::PrefixWalkRequest request{table.path, options.fieldName, options.simulate};
  request.prefixes = change;
  request.blockBytes = options.blockBytes;
  InterruptibleEnv env(options.env != nullptr ? *options.env : dbf::SystemEnv());
  request.env = &env;
  const dbf::PrefixWalkReport report = dbf::RunPrefixWalk(request, hooks);
  progress.Clear();
  return DescribeWalk(table.shown, report, options.simulate);
}

}  // namespace

int RunTables(const Options& options, std::ostream& out, std::ostream& err, bool showProgress) {
  return ForEachTable(options.tables, out, err,
                      [&](const TableArgument& table) { return WalkTable(options, table, out, err, showProgress); });
}

}  // namespace cli
