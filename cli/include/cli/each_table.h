#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/options.h"

// The loop that a command runs over the tables of the command line.
namespace cli {

// What the user is told about one table once the command is done with it.
struct TableOutcome {
  std::string out;    // the result line, for the output stream (empty if none)
  std::string err;    // what went wrong and warnings, for the error stream
  bool done = false;  // the command did all it had to on the table
};

// Gives each table in turn to `job` and writes what it tells: a table that
// is not done does not stop the others; once an interrupt is asked, no
// further table is started and each is said to be left alone. Returns the
// exit status: done only when every table is.
int ForEachTable(const std::vector<TableArgument>& tables, std::ostream& out, std::ostream& err,
                 const std::function<TableOutcome(const TableArgument&)>& job);

}  // namespace cli
