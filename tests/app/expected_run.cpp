#include "expected_run.h"

#include <cstdint>
#include <ctime>

namespace {

constexpr size_t kRecordCountOffset = 4;
constexpr size_t kDateOffset = 1;

uint32_t LittleEndian32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return value;
}

}  // namespace

ExpectedRun ExpectedAfterRun(std::string_view table, const dbf_writer::TableDesign& design, size_t field, char before,
                             char after) {
  ExpectedRun expected{std::string(table), 0};
  const size_t header = dbf_writer::HeaderLength(design);
  const size_t record = dbf_writer::RecordLength(design);
  size_t offset = 1;
  for (size_t i = 0; i < field; ++i) offset += design.fields[i].width;
  const uint32_t count = LittleEndian32(table, kRecordCountOffset);
  for (uint32_t r = 0; r < count; ++r) {
    char& first = expected.bytes[header + r * record + offset];
    if (first != before) continue;
    first = after;
    ++expected.matched;
  }
  if (expected.matched > 0) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    expected.bytes[kDateOffset] = static_cast<char>(local.tm_year);  // years since 1900
    expected.bytes[kDateOffset + 1] = static_cast<char>(local.tm_mon + 1);
    expected.bytes[kDateOffset + 2] = static_cast<char>(local.tm_mday);
  }
  return expected;
}
