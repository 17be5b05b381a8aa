// The table engine on real files: listing, reading at full width, the width
// rule of assignment, what reaches the file and when.
#include <gtest/gtest.h>

#include <functional>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "dbf/layout.h"
#include "dbf/table.h"
#include "tests/dbf/fixtures.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/today.h"

namespace {

using dbf::ProgramContext;

using dbf_test::DirectoryDesign;
using dbf_test::Person;
using dbf_test::WriteTable;
using test_support::ReadBytes;
using test_support::ScratchDir;
using test_support::Snapshot;

// A record opens with one byte for its deletion flag, then NOM (25) and PRENOM (20), so TEL starts
// at byte 46, the offset the listing test expects for it.
constexpr size_t kTelOffset = 1 + 25 + 20;  // in a directory record
// The flag byte and the five widths: 1 + 25 + 20 + 10 + 30 + 5 = 91. It must follow the directory
// design, or TelByte points into the wrong record.
constexpr size_t kDirectoryRecord = 91;

// Records a block holds in the tables opened through SmallBlocks.
constexpr int64_t kSmallBlock = 5;

// The program's context with blocks of kSmallBlock records of `design`: a
// few records reach the block edges that the default block puts thousands
// of records away.
dbf::Context SmallBlocks(const dbf_writer::TableDesign& design) {
  // The block size is set in bytes, so the record count is multiplied by the design's record
  // length: 5 records of 91 bytes give 455. The size goes into this local context, which the
  // caller then opens its tables with.
  dbf::Context context = dbf::ProgramContext();
  context.SetBlockBytes(static_cast<size_t>(kSmallBlock) * dbf_writer::RecordLength(design));
  return context;
}

// Gives the file offset of TEL's first byte. `record` counts from 0, whereas Go and RecordNumber
// count from 1: record 1 here is the second one, at header + 91 + 46.
size_t TelByte(const dbf_writer::TableDesign& design, int64_t record) {
  return dbf_writer::HeaderLength(design) + static_cast<size_t>(record) * kDirectoryRecord + kTelOffset;
}

// The framework builds a new fixture for each test, so each gets its own scratch directory and the
// name t.dbf can be reused without tests meeting each other's files.
class TableTest : public ::testing::Test {
 protected:
  ScratchDir dir;
};

// The second person is marked deleted and still counts: RecordCount is the number of stored
// records, not of live ones.
TEST_F(TableTest, ListsFieldsInHeaderOrderWithOffsetsAndCount) {
  const auto path = WriteTable(dir / "t.dbf", DirectoryDesign(), {Person("A", "1"), Person("B", "2", true)});
  auto table = ProgramContext().Open(path);
  ASSERT_TRUE(table) << table.error().message;
  // Name, type, width and offset. Offsets start at 1, after the deletion flag, and each is the
  // previous offset plus the previous width: 1 + 25 = 26, 26 + 20 = 46, 46 + 10 = 56, 56 + 30 =
  // 86.
  const std::vector<std::tuple<std::string, char, uint32_t, uint32_t>> expected = {
      {"NOM", 'C', 25, 1}, {"PRENOM", 'C', 20, 26}, {"TEL", 'C', 10, 46}, {"VILLE", 'C', 30, 56}, {"CP", 'N', 5, 86}};
  ASSERT_EQ(table->Fields().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto& field = table->Fields()[i];
    EXPECT_EQ(std::tuple(field.name, field.type, field.width, field.offset), expected[i]) << i;
  }
  EXPECT_EQ(table->RecordCount(), 2);
  EXPECT_FALSE(table->HasProductionIndex());
}

TEST_F(TableTest, FindsFieldsByExactNameThenIgnoringCase) {
  auto design = DirectoryDesign();
  // Added after the five directory fields, so its index is 5. "TEL" and "tel" must each find their
  // own exact match, while "Prenom" matches nothing exactly and falls back to PRENOM, index 1.
  design.fields.push_back({"tel", 'C', 4});  // differs from TEL only by case
  const auto path = WriteTable(dir / "t.dbf", design, {});
  auto table = ProgramContext().Open(path);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->FindField("TEL"), 2u);
  EXPECT_EQ(table->FindField("tel"), 5u);
  EXPECT_EQ(table->FindField("Prenom"), 1u);
  // A longer name does not match the field it begins with, and an empty name matches none; both
  // give no index rather than an error.
  EXPECT_EQ(table->FindField("TELE"), std::nullopt);
  EXPECT_EQ(table->FindField(""), std::nullopt);
}

TEST_F(TableTest, WalksEveryRecordInOrderDeletedOnesIncluded) {
  const auto path = WriteTable(dir / "t.dbf", DirectoryDesign(),
                               {Person("A", "1"), Person("B", "2", true), Person("C", "3")});
  auto table = ProgramContext().Open(path);
  ASSERT_TRUE(table);
  ASSERT_TRUE(table->Top());
  std::string seen;
  while (!table->Eof()) {
    // Each record adds its number, a star when deleted and the first byte of NOM, so one string
    // comparison checks order, numbering and flags together.
    seen += std::to_string(table->RecordNumber()) + (table->Deleted() ? "*" : "") +
            std::string(table->FieldBytes(0).substr(0, 1)) + " ";
    ASSERT_TRUE(table->Skip());
  }
  EXPECT_EQ(seen, "1A 2*B 3C ");
  // Once past the end, the record number is one more than the count: 4 for three records.
  EXPECT_EQ(table->RecordNumber(), 4);
}

TEST_F(TableTest, FieldBytesAreTheStoredBytesAtFullWidthNulsIncluded) {
  // The literal is split because "\023" would be read as a single octal escape. The explicit
  // length of 10 keeps the bytes after the first NUL, where a plain C string would stop.
  const std::string tel(
      "01\0"
      "23\0\0 x ",
      10);
  const auto path = WriteTable(dir / "t.dbf", DirectoryDesign(), {Person("A", tel)});
  auto table = ProgramContext().Open(path);
  ASSERT_TRUE(table && table->Top());
  EXPECT_EQ(table->FieldBytes(2), tel);
  EXPECT_EQ(table->FieldBytes(0), "A" + std::string(24, ' '));
}

// Each case is checked twice: in the record held in memory right after the assignment, then in the
// file once the table is closed. The stored text is 10 bytes in all cases, TEL's width.
TEST_F(TableTest, AssignTakesAtMostTheWidthAndBlankFills) {
  struct Case {
    const char* name;
    std::string text;
    std::string stored;
  } cases[] = {
      {"shorter text is blank-filled", "07", "07        "},
      {"longer text is cut to the width", "0123456789ABC", "0123456789"},
      {"empty text blanks the field", "", "          "},
      {"NUL bytes are copied, not a terminator",
       std::string("7\0"
                   "1",
                   3),
       std::string("7\0"
                   "1       ",
                   10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = WriteTable(dir / "t.dbf", DirectoryDesign(), {Person("A", "0145678912")});
    const std::string before = ReadBytes(path);
    {
      auto table = ProgramContext().Open(path);
      ASSERT_TRUE(table && table->Top());
      ASSERT_TRUE(table->Assign(2, c.text));
      EXPECT_EQ(table->FieldBytes(2), c.stored);
      EXPECT_TRUE(table->Changed());
      ASSERT_TRUE(table->Close());
    }
    const std::string after = ReadBytes(path);
    EXPECT_EQ(after.substr(TelByte(DirectoryDesign(), 0), 10), c.stored);
  }
}

// The block size is divided by the record length and rounded down, with at least one record and no
// more than the table holds. With 91-byte records, 3 * 91 + 45 = 318 bytes hold 3 records, while
// 90 bytes or 0 still give 1.
TEST_F(TableTest, ABlockHoldsTheWholeRecordsThatFitItsSize) {
  const auto design = DirectoryDesign();
  const size_t record = dbf_writer::RecordLength(design);
  const auto path = WriteTable(dir / "t.dbf", design, dbf_test::ManyPeople(40));
  EXPECT_EQ(ProgramContext().BlockBytes(), dbf::kDefaultBlockBytes);
  const struct {
    const char* name;
    size_t bytes;
    int64_t records;
  } cases[] = {
      {"the default, larger than the table: the whole table", dbf::kDefaultBlockBytes, 40},
      {"a size between two records: the records that fit", 3 * record + record / 2, 3},
      {"less than a record: one record", record - 1, 1},
      {"nothing: one record", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dbf::Context context = ProgramContext();
    context.SetBlockBytes(c.bytes);
    auto table = context.Open(path);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->BlockRecords(), c.records);
    // A walk in such blocks still visits every record.
    ASSERT_TRUE(table->Top());
    int64_t visited = 0;
    // Skip is what moves the walk on, possibly into another block, so a block edge that lost or
    // repeated a record would show in the count.
    for (; !table->Eof(); ++visited) ASSERT_TRUE(table->Skip());
    EXPECT_EQ(visited, 40);
  }
}

TEST_F(TableTest, AChangeTouchesOnlyTheFieldAndTheDateBytes) {
  const auto design = DirectoryDesign();
  const auto path = WriteTable(dir / "t.dbf", design, dbf_test::ManyPeople(2 * kSmallBlock + 3));  // three blocks
  // An image of the file that receives the same edits as the table, so that the final comparison
  // covers every byte and not only the edited fields.
  std::string expected = ReadBytes(path);
  {
    auto table = SmallBlocks(design).Open(path);
    ASSERT_TRUE(table && table->Top());
    const int64_t block = table->BlockRecords();
    ASSERT_EQ(block, kSmallBlock);
    // The first record, both sides of the first block's end, the last.
    for (int64_t record : {int64_t{0}, block - 1, block, table->RecordCount() - 1}) {
      // Go takes numbers from 1, while the loop and TelByte use indexes from 0. With 13 records in
      // blocks of 5, the indexes are 0, 4, 5 and 12.
      ASSERT_TRUE(table->Go(record + 1));
      ASSERT_TRUE(table->Assign(2, "9999"));
      // All 10 bytes of the field are replaced, blanks included, because an assignment blank-fills
      // the rest of the width.
      expected.replace(TelByte(design, record), 10, "9999      ");
    }
    ASSERT_TRUE(table->Close());
  }
  std::string after = ReadBytes(path);
  // Checked first because an edit must not change the file's length, and the comparisons below
  // work on matching offsets.
  ASSERT_EQ(after.size(), expected.size());
  // The date of last update is today's; nothing else but the fields moved.
  const test_support::LocalDate today = test_support::Today();
  // Header bytes 1 to 3 hold the year, month and day. This table's year is stored as an offset
  // from 1900, so 2026 would be 126.
  EXPECT_EQ(static_cast<uint8_t>(after[1]), today.year - 1900);
  EXPECT_EQ(static_cast<uint8_t>(after[2]), today.month);
  EXPECT_EQ(static_cast<uint8_t>(after[3]), today.day);
  // The old date is put back in the copy read from the file, which leaves the edited fields as the
  // only differences allowed.
  after.replace(1, 3, expected.substr(1, 3));
  EXPECT_EQ(after, expected) << test_support::DescribeDifferences(expected, after);
}

TEST_F(TableTest, ATableOnlyReadIsClosedWithoutAWrite) {
  const auto path = WriteTable(dir / "t.dbf", DirectoryDesign(), dbf_test::ManyPeople(2 * kSmallBlock + 3));
  test_support::AgeModificationTime(path);
  // Taken after the modification time is set, so that this preparation does not itself count as a
  // difference.
  const auto before = Snapshot(path);
  {
    auto table = SmallBlocks(DirectoryDesign()).Open(path);
    ASSERT_TRUE(table && table->Top());
    while (!table->Eof()) ASSERT_TRUE(table->Skip());
    EXPECT_FALSE(table->Changed());
    ASSERT_TRUE(table->Close());
    // Asked after Close, since closing is the last moment at which a held change could still go to
    // the file.
    EXPECT_FALSE(table->Written());
  }
  EXPECT_EQ(Snapshot(path), before);
}

// The test looks at the file while the table holds it, which a share mode
// of 0 forbids on Windows.
#ifndef _WIN32
TEST_F(TableTest, ChangesReachTheFileWhenTheWalkLeavesTheirBlock) {
  const auto design = DirectoryDesign();
  const auto path = WriteTable(dir / "t.dbf", design, dbf_test::ManyPeople(2 * kSmallBlock + 3));
  auto table = SmallBlocks(design).Open(path);
  ASSERT_TRUE(table && table->Top());
  const int64_t block = table->BlockRecords();
  ASSERT_TRUE(table->Assign(2, "X"));
  // Moves to record 2, still in the first block of five, so the change to record 1 must not have
  // reached the file yet.
  ASSERT_TRUE(table->Skip());
  EXPECT_EQ(ReadBytes(path)[TelByte(design, 0)], '0') << "held while the block is current";
  while (!table->Eof() && table->RecordNumber() <= block) ASSERT_TRUE(table->Skip());
  // The loop above stops on record 6, the first of the second block; leaving the first block is
  // what wrote its change, well before Close.
  EXPECT_EQ(ReadBytes(path)[TelByte(design, 0)], 'X') << "written once the walk left the block";
  ASSERT_TRUE(table->Close());
}

// Changed in place: the same file, its other names, owner and mode kept.
TEST_F(TableTest, AChangeIsMadeInPlaceKeepingLinksAndMode) {
  const auto path = WriteTable(dir / "t.dbf", DirectoryDesign(), {Person("A", "0145")});
  // A second name for the same file. Had the table been rewritten as a new file and renamed into
  // place, this name would keep the old bytes and the inode and link count checked below would
  // differ.
  std::filesystem::create_hard_link(path, dir / "autre.dbf");
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  {
    auto table = ProgramContext().Open(path);
    ASSERT_TRUE(table && table->Top() && table->Assign(2, "7145"));
    ASSERT_TRUE(table->Close());
  }
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  // Read through the other name, which shows that the write went to the shared file itself.
  EXPECT_EQ(ReadBytes(dir / "autre.dbf").substr(TelByte(DirectoryDesign(), 0), 4), "7145");
}
#endif

// Moving in a table with no record succeeds and simply stays at the end. Reading a field there
// gives empty bytes, but assigning is an error, as no record is current.
TEST_F(TableTest, AnEmptyTableIsAtItsEndAtOnce) {
  const auto path = WriteTable(dir / "t.dbf", DirectoryDesign(), {});
  test_support::AgeModificationTime(path);
  const auto before = Snapshot(path);
  {
    auto table = ProgramContext().Open(path);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->RecordCount(), 0);
    ASSERT_TRUE(table->Top());
    EXPECT_TRUE(table->Eof());
    EXPECT_EQ(table->FieldBytes(2), "");
    EXPECT_FALSE(table->Assign(2, "7"));
    ASSERT_TRUE(table->Skip());
  }
  EXPECT_EQ(Snapshot(path), before);
}

// The year byte is the year less 1900, unless the table is of the Fox family and its stored year
// is below 100; it is then the year modulo 100. For 2026 that makes 126 or 26, and a Fox table
// already storing 120 gets 126.
TEST_F(TableTest, LastUpdateYearFollowsTheTablesConvention) {
  struct Case {
    const char* name;
    uint8_t version;
    uint8_t storedYear;
    uint8_t expected;
  } cases[] = {
      {"dBASE III: year - 1900", 0x03, 95, 126},
      {"dBASE III with a year byte past 100", 0x83, 124, 126},
      {"FoxPro with a two-digit year: modulo 100", 0xF5, 99, 26},
      {"Visual FoxPro with a two-digit year", 0x30, 5, 26},
      {"Visual FoxPro already past 100", 0x30, 120, 126},
  };
  for (const Case& c : cases) {
    dbf::Layout layout;
    layout.version = c.version;
    layout.storedYear = c.storedYear;
    // The layout is filled by hand rather than read from a header, so the family flag must be set
    // to agree with the version.
    layout.foxFamily = c.version == 0xF5 || c.version == 0x30;
    // The parentheses around the expected array are needed: the macro would otherwise split its
    // argument at the commas inside the braces.
    EXPECT_EQ(dbf::LastUpdateBytes(2026, 12, 22, layout), (std::array<uint8_t, 3>{c.expected, 12, 22})) << c.name;
  }
}

TEST_F(TableTest, AFoxProTableGetsItsTwoDigitYearOnDisk) {
  auto design = DirectoryDesign();
  design.version = 0xF5;
  // A stored year of 99 is below 100, which is what selects the two-digit form for this version.
  design.date = {99, 1, 1};
  const auto path = WriteTable(dir / "t.dbf", design, {Person("A", "0")});
  {
    auto table = ProgramContext().Open(path);
    ASSERT_TRUE(table && table->Top() && table->Assign(2, "1"));
  }  // destroying the table closes it
  // Read only after the scope above has ended, because the change and the date are written when
  // the table closes.
  EXPECT_EQ(static_cast<uint8_t>(ReadBytes(path)[1]), test_support::Today().year % 100);
}

// Calls that the table's state does not allow are the caller's mistake, not
// an I/O failure: each gets its own kind and message, and nothing is written.
TEST_F(TableTest, CallsTheTablesStateDoesNotAllowAreMisuseAndWriteNothing) {
  struct Case {
    const char* name;
    std::function<dbf::Result<void>(dbf::Table&)> call;
    dbf::ErrorKind kind;
    const char* message;
  };
  // The table has two records and five fields, so record 3 and field index 5 are the first values
  // past the end. Record 0 is refused too, since numbers start at 1.
  const std::vector<Case> cases = {
      {"assign before any record is current", [](dbf::Table& t) { return t.Assign(2, "7"); }, dbf::ErrorKind::Misuse,
       "Aucun enregistrement n'est en cours."},
      {"go to record 0", [](dbf::Table& t) { return t.Go(0); }, dbf::ErrorKind::Misuse,
       "L'enregistrement n° 0 n'existe pas dans la table."},
      {"go past the last record", [](dbf::Table& t) { return t.Go(3); }, dbf::ErrorKind::Misuse,
       "L'enregistrement n° 3 n'existe pas dans la table."},
      {"assign to a field the table lacks",
       [](dbf::Table& t) {
         // A record must be current first, otherwise the call would fail for that reason and never
         // get to the missing field.
         if (auto top = t.Top(); !top) return top;
         return t.Assign(5, "7");
       },
       dbf::ErrorKind::NoSuchField, "Ce champ n'existe pas dans la table."},
      {"move after close",
       [](dbf::Table& t) {
         if (auto closed = t.Close(); !closed) return closed;
         return t.Top();
       },
       dbf::ErrorKind::Misuse, "La table est fermée."},
  };
  const auto path = WriteTable(dir / "t.dbf", DirectoryDesign(), {Person("A", "0145"), Person("B", "0146")});
  const auto before = Snapshot(path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = ProgramContext().Open(path);
    ASSERT_TRUE(table) << table.error().message;
    const auto result = c.call(*table);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, c.kind);
    EXPECT_EQ(result.error().message, c.message);
    // In the last case the table is already closed, so this also requires a second Close to
    // succeed.
    ASSERT_TRUE(table->Close());
    // All cases share one file and one snapshot, so a write by any of them would show here.
    EXPECT_EQ(Snapshot(path), before);
  }
}

// A table assigned over another closes the one it replaces (its lock is
// free again) and goes on as the table it was moved from.
TEST_F(TableTest, AMoveAssignmentClosesTheReplacedTableAndKeepsTheMovedOne) {
  const auto first = WriteTable(dir / "a.dbf", DirectoryDesign(), {Person("A", "0145")});
  // Two records against one in the first table, so that RecordCount tells which table the object
  // holds after the move.
  const auto second = WriteTable(dir / "b.dbf", DirectoryDesign(), {Person("B", "0146"), Person("C", "0147")});
  auto held = ProgramContext().Open(first);
  ASSERT_TRUE(held);
  auto other = ProgramContext().Open(second);
  ASSERT_TRUE(other);
  *held = std::move(*other);
  // The table opened here is a temporary, closed at the end of the statement, so it does not keep
  // the lock it has just shown to be free.
  EXPECT_TRUE(ProgramContext().Open(first)) << "the replaced table still holds its lock";
  EXPECT_FALSE(ProgramContext().Open(second)) << "the moved table no longer holds its lock";
  EXPECT_EQ(held->RecordCount(), 2);
  ASSERT_TRUE(held->Go(2));
  ASSERT_TRUE(held->Assign(2, "7147"));
  ASSERT_TRUE(held->Close());
  // Index 1 is the record that Go(2) reached. Reading it from the second file shows that the moved
  // table still writes to its own file.
  EXPECT_EQ(ReadBytes(second).substr(TelByte(DirectoryDesign(), 1), 4), "7147");
}

}  // namespace
