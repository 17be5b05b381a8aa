#include "cli/run_tables.h"

#include "cli/each_table.h"
#include "cli/progress_line.h"
#include "cli/system.h"
#include "cli/table_report.h"
#include "dbf/prefix_walk.h"
#include "dbf/stop_request.h"

namespace cli {

namespace {

// The progress line names the file only: a long path would wrap the line
// and defeat the carriage return.
std::string ProgressLabel(const TableArgument& table) {
  const size_t slash = table.shown.find_last_of("/\\");
  if (slash == std::string::npos || slash + 1 == table.shown.size()) return table.shown;
  return table.shown.substr(slash + 1);
}

TableOutcome WalkTable(const Options& options, const TableArgument& table, std::ostream& err, bool showProgress) {
  ProgressLine progress(err, ProgressLabel(table), showProgress);
  dbf::PrefixWalkHooks hooks;
  hooks.started = [&progress](int64_t recordCount) { progress.Start(recordCount); };
  hooks.afterRecord = [&progress](int64_t visited) {
    progress.Update(visited);
    return !InterruptRequested();
  };
  dbf::PrefixWalkRequest request{table.path, options.fieldName, options.simulate, {options.before, options.after}};
  request.blockBytes = options.blockBytes;
  request.env = options.env;
  const dbf::PrefixWalkReport report = dbf::RunPrefixWalk(request, hooks);
  progress.Clear();
  return DescribeWalk(table.shown, report, options.simulate);
}

}  // namespace

int RunTables(const Options& options, std::ostream& out, std::ostream& err, bool showProgress) {
  // A file system that keeps interrupting a read hears the interrupt too.
  dbf::SetStopProbe([] { return InterruptRequested(); });
  return ForEachTable(options.tables, out, err, [&](const TableArgument& table) {
    return WalkTable(options, table, err, showProgress);
  });
}

}  // namespace cli
