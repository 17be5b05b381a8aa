#pragma once

#include <string>
#include <string_view>

#include "dbf/prefix_walk.h"

// What the user is told about one table after its walk.
namespace cli {

struct TableOutcome {
  std::string out;    // the result line, for the output stream (empty if none)
  std::string err;    // what went wrong and warnings, for the error stream
  bool done = false;  // every record was visited and the table closed
};

// The lines for the walk of the table the user named `table`.
TableOutcome DescribeWalk(std::string_view table, const dbf::PrefixWalkReport& report,
                          bool simulate);

// The line for a table left alone because the run was interrupted before it.
std::string DescribeNotStarted(std::string_view table);

}  // namespace cli
