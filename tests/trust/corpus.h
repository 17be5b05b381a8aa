#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dbf/error.h"

// Damaged and foreign tables, made byte by byte from one small good table, so
// that every damage reaches exactly the byte it names. Standard C++ only: the
// fuzz build compiles this file too, to write its seeds.
namespace trust {

struct FieldDesign {
  std::string name;  // up to 11 bytes; 11 leaves no terminator in the descriptor
  char type = 'C';
  uint8_t width = 0;
  uint8_t decimals = 0;
};

// The three header shapes: 32-byte descriptors after a 32-byte header
// (dBASE III to FoxPro), the same with the 263-byte backlink after the
// terminator (Visual FoxPro), and 48-byte descriptors after a 68-byte header
// (dBASE 7).
enum class Shape { Dbase3, VisualFoxPro, Dbase7 };

struct TableDesign {
  Shape shape = Shape::Dbase3;
  uint8_t version = 0x03;
  std::vector<FieldDesign> fields;
  // One string per field and record, padded or cut to the field's width.
  std::vector<std::vector<std::string>> records;
  std::vector<bool> deleted;  // by record; missing entries are live
  uint32_t paddingAfterTerminator = 0;  // bytes between 0x0D and record 1
  uint32_t extraRecordBytes = 0;        // bytes after the last field of a record
  bool endOfFileMarker = true;
};

// Where things are in a table that BuildTable made: the layout a reader must
// find, so that a test can name the bytes a run may change.
struct BuiltTable {
  std::string bytes;
  uint32_t headerLength = 0;
  uint32_t recordLength = 0;
  std::vector<uint32_t> fieldOffsets;  // from the start of a record
};

BuiltTable BuildTable(const TableDesign& design);

// The table every damage starts from: NOM C12, TEL C10, CP N5; four records,
// the second deleted, TEL starting with 0 in records 1, 2 and 4.
TableDesign SampleDesign();
BuiltTable SampleTable();

// The sample's TEL field: its index and the digits the runs use.
inline constexpr size_t kSampleTelField = 1;
inline constexpr char kOldDigit = '0';
inline constexpr char kNewDigit = '7';

// A table of `records` records (NOM C25, PRENOM C20, TEL C10, VILLE C30,
// CP N5), about half the numbers starting with 0, one in 50 deleted; TEL is
// field 2. Made the same for the same count.
BuiltTable DirectoryTable(int64_t records);
inline constexpr size_t kDirectoryTelField = 2;

// What opening a case must give.
enum class Expect {
  Refused,      // the open refuses it with `kind`
  WalkRefused,  // it opens and lists, but the run refuses it before any write
  Handled,      // a consistent table: it opens, lists and runs
};

struct DamagedCase {
  std::string name;
  std::string bytes;
  Expect expect = Expect::Refused;
  std::optional<dbf::ErrorKind> kind;  // when refused, the kind it must carry
  // Texts the refusal's message must contain (the counts it must name...).
  std::vector<std::string> messageHas;
  // For a handled case: where the TEL field's first byte is in each record,
  // so a run's changes can be checked; empty when the case has no TEL.
  uint32_t headerLength = 0;
  uint32_t recordLength = 0;
  std::optional<uint32_t> telOffset;
  int64_t records = 0;
};

// A good table as a handled case, for the tests that run it.
DamagedCase HandledCase(std::string name, const BuiltTable& table, size_t telField, int64_t records);

// Every damage of the header, the descriptors and the records in turn, every
// interesting truncation, and the foreign files (empty, text).
std::vector<DamagedCase> DamagedCases();

}  // namespace trust
