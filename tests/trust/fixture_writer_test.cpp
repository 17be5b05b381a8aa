// The fixture writer's settings that the damaged tables are made with: room
// the header or the records do not need, and a header that announces what
// the table does not hold. The engine reads the first kind back; the second
// differs from the honest table in the announced bytes alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbf/layout.h"
#include "dbf/table.h"
#include "tests/trust/table_access.h"
#include "tests/trust/trust_cases.h"
#include "tools/dbf_writer.h"

namespace trust {
namespace {
namespace fs = std::filesystem;
using dbf_writer::TableDesign;
using dbf_writer::Variant;

// The second person is marked deleted, so both values of the deletion flag are covered and the
// walk below has to visit deleted records too.
const std::vector<dbf_writer::Record> kPeople = {{{"DUPONT", "0145"}}, {{"MARTIN", "0612"}, true}, {{"PETIT", "0298"}}};

// A record takes one deletion flag byte, 12 bytes of NOM and 10 of TEL: 23 bytes before `extra`,
// with TEL at offset 13.
TableDesign People(Variant variant, uint32_t padding, uint32_t extra) {
  TableDesign design;
  design.variant = variant;
  design.fields = {{"NOM", 'C', 12}, {"TEL", 'N', 10}};
  design.paddingAfterTerminator = padding;
  design.extraRecordBytes = extra;
  return design;
}

// The expected layout is given as literal numbers, so the writer's own arithmetic is checked
// against them.
struct RoomCase {
  const char* name;
  TableDesign design;
  uint32_t headerLength, recordLength, telOffset;
};

TEST(FixtureWriter, RoomTheFieldsDoNotNeedIsWhereTheHeaderSaysAndTheEngineReadsPastIt) {
  // For dBASE III the header is 32 + 2 * 32 + 1 = 97 bytes. Visual FoxPro adds a 263-byte
  // backlink: 97 + 263 + 2 = 362. dBASE 7 has larger parts: 68 + 2 * 48 + 1 + 5 = 170.
  const RoomCase cases[] = {
      {"as tight as it goes", People(Variant::DBase3, 0, 0), 97, 23, 13},
      {"bytes after the terminator", People(Variant::DBase3, 7, 0), 104, 23, 13},
      {"blanks after each record", People(Variant::DBase3, 0, 3), 97, 26, 13},
      {"both, after the backlink", People(Variant::VisualFoxPro, 2, 4), 362, 27, 13},
      {"both, dBASE 7", People(Variant::DBase7, 5, 1), 170, 24, 13},
  };
  const ScratchDir dir;
  for (const RoomCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dbf_writer::HeaderLength(c.design), c.headerLength);
    EXPECT_EQ(dbf_writer::RecordLength(c.design), c.recordLength);
    EXPECT_EQ(dbf_writer::FieldOffset(c.design, 1), c.telOffset);
    const std::string bytes = dbf_writer::EncodeTable(c.design, kPeople);
    // Asserted, since the checks below index by these lengths. One byte follows the records: 97 +
    // 3 * 23 + 1 = 167 in the first case.
    ASSERT_EQ(bytes.size(), c.headerLength + kPeople.size() * c.recordLength + 1);
    // Index 2 is one past the last of the two descriptors, where the terminator stands.
    EXPECT_EQ(bytes[dbf_writer::DescriptorAt(c.design, 2)], 0x0D);
    // Counted back from the header's end, because a backlink may lie between the terminator and
    // this room.
    EXPECT_EQ(bytes.substr(c.headerLength - c.design.paddingAfterTerminator, c.design.paddingAfterTerminator),
              std::string(c.design.paddingAfterTerminator, '\0'));
    for (size_t r = 0; r < kPeople.size(); ++r) {
      const size_t record = c.headerLength + r * c.recordLength;
      EXPECT_EQ(bytes[record], kPeople[r].deleted ? '*' : ' ');
      EXPECT_EQ(bytes.substr(record + c.recordLength - c.design.extraRecordBytes, c.design.extraRecordBytes),
                std::string(c.design.extraRecordBytes, ' '));
    }

    const fs::path path = dir.Path() / "ANNUAIRE.DBF";
    WriteBytes(path, bytes);
    auto table = OpenExclusive(path);
    ASSERT_TRUE(table.has_value()) << table.error().message;
    ASSERT_EQ(table->RecordCount(), 3);
    ASSERT_TRUE(table->Top().has_value());
    for (const dbf_writer::Record& person : kPeople) {
      ASSERT_FALSE(table->Eof());
      EXPECT_EQ(table->Deleted(), person.deleted);
      // Fields are numbered from zero, so 1 is TEL; its four digits end the ten-byte field, behind
      // six blanks.
      EXPECT_EQ(table->FieldBytes(1), "      " + person.values[1]);
      ASSERT_TRUE(table->Skip().has_value());
    }
    EXPECT_TRUE(table->Eof());
    // The next case rewrites this same path and opens it exclusively, so the table has to be
    // closed by then.
    ASSERT_TRUE(table->Close().has_value());
  }
}

TEST(FixtureWriter, WhatTheHeaderAnnouncesChangesItsOwnBytesAlone) {
  const TableDesign honest = People(Variant::DBase3, 0, 0);
  TableDesign told = honest;
  // Record count, header length and record length. Their bytes all differ, so a swapped one shows:
  // 0x01020304 is stored low byte first, as 04 03 02 01.
  told.announced = {0x01020304, 0x0506, 0x0708};
  told.transaction = 1;
  told.encrypted = 2;
  const std::string expected = dbf_writer::EncodeTable(honest, kPeople);
  const std::string written = dbf_writer::EncodeTable(told, kPeople);
  ASSERT_EQ(written.size(), expected.size());
  const std::vector<std::pair<size_t, char>> announced = {
      {dbf::kRecordCountOffset, 0x04},     {dbf::kRecordCountOffset + 1, 0x03},  {dbf::kRecordCountOffset + 2, 0x02},
      {dbf::kRecordCountOffset + 3, 0x01}, {dbf::kHeaderLengthOffset, 0x06},     {dbf::kHeaderLengthOffset + 1, 0x05},
      {dbf::kRecordLengthOffset, 0x08},    {dbf::kRecordLengthOffset + 1, 0x07}, {dbf_writer::kTransactionAt, 1},
      {dbf::kEncryptionOffset, 2}};
  // Patching the honest table and comparing it whole also shows that the records did not move to
  // fit the announced lengths.
  std::string changed = expected;
  for (const auto& [at, byte] : announced) changed[at] = byte;
  EXPECT_EQ(written, changed) << test_support::DescribeDifferences(changed, written);
}

}  // namespace
}  // namespace trust
