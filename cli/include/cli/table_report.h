#pragma once

#include <string>
#include <string_view>

#include "cli/each_table.h"
#include "dbf/prefix_walk.h"

// What the user is told about one table after its walk.
namespace cli {

// The lines for the walk of the table the user named `table`; done when
// every record was visited and the table closed.
TableOutcome DescribeWalk(std::string_view table, const dbf::PrefixWalkReport& report, bool simulate);

// The line for a table left alone because the run was interrupted before it.
std::string DescribeNotStarted(std::string_view table);

}  // namespace cli
