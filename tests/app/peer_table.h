#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

// One record as shapelib, a reader independent of the engine, reads it back.
struct PeerRecord {
  std::string field;  // the field's stored bytes at full width
  bool deleted = false;
  bool operator==(const PeerRecord&) const = default;
};

// The field quoted, a NUL shown as \0, and a star for a deleted record.
std::ostream& operator<<(std::ostream& out, const PeerRecord& record);

// Every record's `field` (by name) as shapelib reads it; fails the test and
// gives nothing when shapelib cannot read the table.
std::vector<PeerRecord> ReadFieldWithShapelib(const std::filesystem::path& table, const std::string& field);
