#pragma once

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

// Tables read back by shapelib, a reader independent of the engine.
namespace test_support {

// One record's field as shapelib reads it back.
struct PeerRecord {
  std::string field;  // the field's stored bytes at full width
  bool deleted = false;
  bool operator==(const PeerRecord&) const = default;
};

// The field quoted, a NUL shown as \0, and a star for a deleted record.
std::ostream& operator<<(std::ostream& out, const PeerRecord& record);

// Every record's field (by name, or by its place among the fields) as
// shapelib reads it; fails the test and gives what it read so far when
// shapelib cannot read the table.
std::vector<PeerRecord> ReadFieldWithShapelib(const std::filesystem::path& table, const std::string& field);
std::vector<PeerRecord> ReadFieldWithShapelib(const std::filesystem::path& table, size_t field);

}  // namespace test_support
