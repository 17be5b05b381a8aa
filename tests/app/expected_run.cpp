/*
 * Builds the expected table on a copy of the original bytes, replacing matching first bytes record
 * by record and stamping the date if something matched.
 */
#include "expected_run.h"

#include <cstdint>

#include "dbf/layout.h"
#include "dbf/little_endian.h"
#include "tests/support/today.h"

ExpectedRun ExpectedAfterRun(std::string_view table, const dbf_writer::TableDesign& design, size_t field, char before,
                             char after) {
  ExpectedRun expected{std::string(table), 0};
  const size_t header = dbf_writer::HeaderLength(design);
  const size_t record = dbf_writer::RecordLength(design);
  const size_t offset = dbf_writer::FieldOffset(design, field);
  const uint64_t count = dbf::ReadLittleEndian(table, dbf::kRecordCountOffset, 4);
  for (uint64_t r = 0; r < count; ++r) {
    // With a header of 97, records of 25 and a field offset of 1, record 2 is changed at 97 + 50 +
    // 1 = 148.
    char& first = expected.bytes[header + r * record + offset];
    if (first != before) continue;
    first = after;
    ++expected.matched;
  }
  if (expected.matched > 0) {
    const test_support::LocalDate today = test_support::Today();
    // The year takes one byte counted from 1900: 2024 is stored as 124.
    expected.bytes[dbf::kDateOffset] = static_cast<char>(today.year - 1900);
    expected.bytes[dbf::kDateOffset + 1] = static_cast<char>(today.month);
    expected.bytes[dbf::kDateOffset + 2] = static_cast<char>(today.day);
  }
  return expected;
}
