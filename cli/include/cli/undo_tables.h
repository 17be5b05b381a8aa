#pragma once

#include <ostream>
#include <string_view>

#include "cli/each_table.h"
#include "cli/options.h"
#include "dbf/undo.h"

// --annuler: the newest job of each table named, undone; again and again,
// the jobs before it.
namespace cli {

// The lines for the undo of the table the user named `table`: `out` when it
// was undone, `err` otherwise and for warnings.
TableOutcome DescribeUndo(std::string_view table, const dbf::UndoReport& report);

// Undoes the last run of each table in turn; one that cannot be undone does
// not stop the others. An interrupt is held until the table under way is
// whole again, then no further table is started. Returns the exit status.
int UndoTables(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace cli
