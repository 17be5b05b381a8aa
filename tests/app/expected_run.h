#pragma once

#include <string>
#include <string_view>

#include "tools/dbf_writer.h"

// The table as a run leaves it, worked out apart from the engine from the
// layout the fixture was written with: in every record, deleted ones too,
// the field's first byte replaced where it equals `before`; and when any
// record matched, the header's date of last update set to today.
struct ExpectedRun {
  std::string bytes;
  int matched = 0;
};
ExpectedRun ExpectedAfterRun(std::string_view table, const dbf_writer::TableDesign& design, size_t field, char before,
                             char after);
