#pragma once

#include <cstdint>
#include <string>

namespace dbf {

// One field as the table's header declares it.
struct FieldInfo {
  std::string name;    // the header's bytes up to the first NUL (at most 11; 32 in dBASE 7)
  std::string shown;   // the name as UTF-8 text, read in the table's code page (field_names.h)
  char type = 'C';     // the type letter as stored: 'C', 'N', 'D', 'M', ...
  uint32_t width = 0;  // bytes in the record
  uint8_t decimals = 0;
  uint32_t offset = 0;  // from the start of the record: 1 + the widths before
};

}  // namespace dbf
