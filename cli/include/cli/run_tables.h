#pragma once

#include <ostream>

#include "cli/options.h"

// The prefix walk over every table of the command line, one after the other.
namespace cli {

// Runs the walk on each table in turn: a refused or failed table does not
// stop the others; an interrupt stops the current table at a record boundary
// and starts no further one. One line a table on `out` (done) or `err` (not
// done); a progress line on `err` when `showProgress`. Returns the exit
// status.
int RunTables(const Options& options, std::ostream& out, std::ostream& err, bool showProgress);

}  // namespace cli
