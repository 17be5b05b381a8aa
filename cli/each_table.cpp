#include "cli/each_table.h"

#include "cli/exit_status.h"
#include "cli/system.h"
#include "cli/table_report.h"
#include "dbf/sibling_files.h"

namespace cli {

int ForEachTable(const std::vector<TableArgument>& tables, std::ostream& out, std::ostream& err,
                 const std::function<TableOutcome(const TableArgument&)>& job) {
  bool allDone = true;
  // The files beside the tables (code page, index) are found from one
  // listing of each folder for the whole command.
  const dbf::SiblingListingScope siblings;
  for (const TableArgument& table : tables) {
    if (InterruptRequested()) {
      err << DescribeNotStarted(table.shown);
      allDone = false;
      continue;
    }
    const TableOutcome outcome = job(table);
    out << outcome.out << std::flush;
    err << outcome.err << std::flush;
    allDone = outcome.done && allDone;
  }
  err << std::flush;
  return allDone ? kExitDone : kExitTableFailed;
}

}  // namespace cli
