#include "expected_run.h"

#include <cstdint>
#include <ctime>

#include "dbf/layout.h"
#include "dbf/little_endian.h"

ExpectedRun ExpectedAfterRun(std::string_view table, const dbf_writer::TableDesign& design, size_t field, char before,
                             char after) {
  ExpectedRun expected{std::string(table), 0};
  const size_t header = dbf_writer::HeaderLength(design);
  const size_t record = dbf_writer::RecordLength(design);
  const size_t offset = dbf_writer::FieldOffset(design, field);
  const uint64_t count = dbf::ReadLittleEndian(table, dbf::kRecordCountOffset, 4);
  for (uint64_t r = 0; r < count; ++r) {
    char& first = expected.bytes[header + r * record + offset];
    if (first != before) continue;
    first = after;
    ++expected.matched;
  }
  if (expected.matched > 0) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    expected.bytes[dbf::kDateOffset] = static_cast<char>(local.tm_year);  // years since 1900
    expected.bytes[dbf::kDateOffset + 1] = static_cast<char>(local.tm_mon + 1);
    expected.bytes[dbf::kDateOffset + 2] = static_cast<char>(local.tm_mday);
  }
  return expected;
}
