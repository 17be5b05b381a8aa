#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "dbf/table.h"

// --liste-champs: what a table holds, without changing a byte of it.
namespace cli {

// One line a field in header order (name, type, width, and the decimals of
// the numeric types), then the record count. A name that several fields
// bear is followed by the field's position, NAME#N, as --champ takes it.
std::string FormatFieldListing(const std::vector<dbf::FieldInfo>& fields, int64_t recordCount);

// Opens the table, writes its listing to `out` (or why it cannot be opened
// to `err`) and returns the exit status.
int ListFields(const TableArgument& table, std::ostream& out, std::ostream& err);

}  // namespace cli
