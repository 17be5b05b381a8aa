/*
 * Reads one field of each record in a table through shapelib, so that tests can compare stored
 * bytes with an independent reader. Both public overloads pass ReadWith a way to find the field's
 * index; it opens the table, checks the index and closes the handle after ReadField has collected
 * the values. Problems are recorded as test failures, not thrown.
 */
#include "tests/support/peer_table.h"

#include <gtest/gtest.h>
#include <shapefil.h>

namespace test_support {
namespace {

// The records' field `index` of an open table; DBFReadTuple gives the whole
// record, deletion mark first, so the field starts after the mark and the
// fields declared before it.
std::vector<PeerRecord> ReadField(DBFHandle handle, int index, const std::filesystem::path& table) {
  std::vector<PeerRecord> records;
  // Starts at 1 to skip the deletion mark. With earlier fields 10 and 5 wide, the third field
  // begins at 1 + 10 + 5 = 16.
  int offset = 1;
  for (int i = 0; i < index; ++i) {
    int width = 0;
    DBFGetFieldInfo(handle, i, nullptr, &width, nullptr);
    offset += width;
  }
  int width = 0;
  DBFGetFieldInfo(handle, index, nullptr, &width, nullptr);
  for (int record = 0; record < DBFGetRecordCount(handle); ++record) {
    const char* tuple = DBFReadTuple(handle, record);
    if (tuple == nullptr) {
      ADD_FAILURE() << "shapelib cannot read record " << record + 1 << " of " << table;
      break;
    }
    // The bytes are copied at once, as shapelib reuses its record buffer for the next read. The
    // explicit width keeps padding and embedded NULs.
    records.push_back(
        {std::string(tuple + offset, static_cast<size_t>(width)), DBFIsRecordDeleted(handle, record) != 0});
  }
  return records;
}

// The index is found through a callback because a lookup by name needs the table to be open
// already.
template <class FindIndex>
std::vector<PeerRecord> ReadWith(const std::filesystem::path& table, FindIndex findIndex) {
  DBFHandle handle = DBFOpen(table.c_str(), "rb");
  if (handle == nullptr) {
    ADD_FAILURE() << "shapelib cannot open " << table;
    return {};
  }
  std::vector<PeerRecord> records;
  const int index = findIndex(handle);
  // An unknown name arrives as -1 and a place past the last field as too large; both fail here,
  // and the handle is still closed below.
  if (index < 0 || index >= DBFGetFieldCount(handle)) {
    ADD_FAILURE() << "shapelib finds no such field in " << table;
  } else {
    records = ReadField(handle, index, table);
  }
  DBFClose(handle);
  return records;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const PeerRecord& record) {
  out << (record.deleted ? "*\"" : "\"");
  for (const char byte : record.field) {
    if (byte == '\0') {
      out << "\\0";
    } else {
      out << byte;
    }
  }
  return out << '"';
}

std::vector<PeerRecord> ReadFieldWithShapelib(const std::filesystem::path& table, const std::string& field) {
  return ReadWith(table, [&](DBFHandle handle) { return DBFGetFieldIndex(handle, field.c_str()); });
}

std::vector<PeerRecord> ReadFieldWithShapelib(const std::filesystem::path& table, size_t field) {
  return ReadWith(table, [&](DBFHandle) { return static_cast<int>(field); });
}

}  // namespace test_support
