#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dbf/error.h"
#include "tools/dbf_writer.h"

// Damaged and foreign tables: one small good table made by the fixture
// writer, told to announce what the table does not hold or damaged byte by
// byte, so that every damage reaches exactly the byte it names. Standard C++
// only: the fuzz build compiles this file too, to write its seeds.
namespace trust {

// The date every corpus table carries, 2020-01-02: any date a run can be
// told apart from.
inline constexpr std::array<uint8_t, 3> kCorpusDate = {120, 1, 2};

// A dBASE III design of these fields, with the corpus's date.
dbf_writer::TableDesign Design(std::vector<dbf_writer::Field> fields);

// Where things are in a table that BuildTable made: the layout a reader must
// find, so that a test can name the bytes a run may change.
struct BuiltTable {
  std::string bytes;
  uint32_t headerLength = 0;
  uint32_t recordLength = 0;
  std::vector<uint32_t> fieldOffsets;  // from the start of a record
};

BuiltTable BuildTable(const dbf_writer::TableDesign& design, const std::vector<dbf_writer::Record>& records);

// The table every damage starts from: NOM C12, TEL C10, CP N5; four records,
// the second deleted, TEL starting with 0 in records 1, 2 and 4.
dbf_writer::TableDesign SampleDesign();
std::vector<dbf_writer::Record> SampleRecords();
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
