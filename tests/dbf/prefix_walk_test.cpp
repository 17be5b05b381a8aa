// The prefix walk on real tables, each result compared byte for byte with
// the table before it.
#include <gtest/gtest.h>

#include <cerrno>

#include "dbf/prefix_walk.h"
#include "dbf/table.h"
#include "tests/dbf/fixtures.h"
#include "tests/support/scratch_dir.h"
#include "tools/test_env.h"

namespace {

using dbf::PrefixDigits;
using dbf::PrefixWalkHooks;
using dbf::RunPrefixWalk;
using dbf::WalkEnd;
using dbf_writer::Record;
using dbf_writer::TableDesign;
using test_support::ReadBytes;
using test_support::ScratchDir;
using test_support::Snapshot;

// A one-field table of width 10 has records of 11 bytes. The walks over
// kManyRecords are given blocks of kBlockRecords of them, so that a few
// records span three blocks.
constexpr int64_t kRecordBytes = 11;
// Small enough for a few blocks, yet large enough that a stop or an error can fall inside a block.
constexpr int64_t kBlockRecords = 8;
// That makes 20 records: two full blocks and a last one of 4, so the walk also meets a block that
// is not full.
constexpr int64_t kManyRecords = 2 * kBlockRecords + 4;
// The pass over the deletion flags reads a quarter of a block at a time.
constexpr int64_t kFlagReadRecords = kBlockRecords / 4;

// A walk of `path`'s TEL field in blocks of kBlockRecords records.
dbf::PrefixWalkRequest InSmallBlocks(const std::filesystem::path& path) {
  dbf::PrefixWalkRequest request{path, "TEL"};
  // 8 records of 11 bytes give blocks of 88 bytes. The size holds only for tables with one field
  // of width 10, the default of Table().
  request.blockBytes = static_cast<size_t>(kBlockRecords * kRecordBytes);
  return request;
}

PrefixWalkHooks Digits(std::string before, std::string after) {
  // The lambda copies both texts, so the hook stays valid after the arguments are gone. Giving a
  // digits hook also selects the walk that goes record by record; without one, the request's own
  // digits serve.
  return {[=] { return PrefixDigits{before, after}; }, {}, {}, {}};
}

// The file's bytes with the three date bytes taken from `reference`, so
// that a comparison shows only what the walk did to the records.
std::string WithoutDate(std::string bytes, const std::string& reference) {
  // Bytes 1 to 3 of a DBF header hold the date of the last update, which a run that writes may
  // change. The size check keeps substr from throwing on a file too short to have them.
  if (bytes.size() > 4 && reference.size() > 4) bytes.replace(1, 3, reference.substr(1, 3));
  return bytes;
}

class PrefixWalkTest : public ::testing::Test {
 protected:
  // A one-field table (TEL, width `width`) holding `values`.
  std::filesystem::path Table(const std::vector<std::string>& values, uint32_t width = 10,
                              std::vector<bool> deleted = {}) {
    // Each call writes the same t.dbf in the test's directory, so a second call in one test
    // replaces the first table.
    TableDesign design;
    design.fields = {{"TEL", 'C', width}};
    std::vector<Record> records;
    // A record beyond the end of `deleted` is live, so tests without deleted records can leave the
    // argument out.
    for (size_t i = 0; i < values.size(); ++i) records.push_back({{values[i]}, i < deleted.size() && deleted[i]});
    return dbf_test::WriteTable(dir / "t.dbf", design, records);
  }
  // The offset of a record's first field byte: a 32-byte header, one 32-byte field descriptor and
  // the terminator make 65, then come the records, each led by its deletion flag. With width 10,
  // record 0 has its field at 66 and record 1 at 77; one byte less is the flag. It holds for
  // tables of one field only.
  static size_t FieldByte(size_t record, uint32_t width = 10) { return 32 + 32 + 1 + record * (1 + width) + 1; }

  // GoogleTest builds a new fixture object for each test, so no test sees another's t.dbf.
  ScratchDir dir;
};

TEST_F(PrefixWalkTest, RewritesOnlyTheFirstStoredByteWhereItMatches) {
  struct Case {
    const char* name;
    std::string stored;  // the field's bytes, width 10
    std::string before, after;
    std::string expected;
  } cases[] = {
      {"014 and blanks becomes 714 and the same blanks", "014       ", "0", "7", "714       "},
      {"104 is not touched", "104       ", "0", "7", "104       "},
      {"an all-blank field is not touched", "          ", "0", "7", "          "},
      {"a leading blank is not skipped", " 014      ", "0", "7", " 014      "},
      {"a blank old digit matches a leading blank", " 014      ", " ", "7", "7014      "},
      {"an empty old digit never matches", "014       ", "", "7", "014       "},
      {"an old text of two characters never matches", "014       ", "01", "7", "014       "},
      {"a NUL first byte matches only a NUL",
       std::string("\0"
                   "14      x",
                   10),
       std::string(1, '\0'), "5", "514      x"},
      {"only the first byte of the new text is used", "014       ", "0", "78", "714       "},
      {"a NUL inside the field cuts nothing",
       std::string("01\0"
                   "4\0\0  zz",
                   10),
       "0", "7",
       std::string("71\0"
                   "4\0\0  zz",
                   10)},
      {"trailing bytes that are not blanks stay", "0123456789", "0", "7", "7123456789"},
  };
  // Each case runs both ways, since the two kinds of walk must give the same bytes.
  for (const Case& c : cases)
    for (const bool byBlocks : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (byBlocks ? ", a block at a time" : ", record by record"));
      // The second record shows that the walk goes on after the first one, whether or not that one
      // matched.
      const auto path = Table({c.stored, "0999999999"});
      const std::string before = ReadBytes(path);
      // Empty hooks leave the digits to the request, which is what lets the walk work on whole
      // blocks.
      const auto report = byBlocks ? RunPrefixWalk({path, "TEL", false, {c.before, c.after}}, {})
                                   : RunPrefixWalk({path, "TEL"}, Digits(c.before, c.after));
      ASSERT_EQ(report.end, WalkEnd::Completed);
      // Records that do not match are visited too, so the count is 2 in every case.
      EXPECT_EQ(report.visited, 2);
      std::string expected = before;
      // The expectation is built from the bytes before the walk, so a change anywhere else in the
      // file fails the comparison as well.
      expected.replace(FieldByte(0), 10, c.expected);
      // The second record starts with 0, so it changes only in the cases whose old text is exactly
      // "0". Taking after[0] covers the new text "78", of which only the 7 is used.
      if (c.before == "0") expected[FieldByte(1)] = c.after[0];
      EXPECT_EQ(WithoutDate(ReadBytes(path), before), expected)
          << test_support::DescribeDifferences(expected, ReadBytes(path));
    }
}

TEST_F(PrefixWalkTest, TheRequestsDigitsServeEveryRecordUnlessTheHooksGiveDigits) {
  const auto path = Table({"014", "024", "104"});
  auto fixed = RunPrefixWalk({path, "TEL", false, {"0", "7"}}, {});
  EXPECT_EQ(fixed.changed, 2);
  // The second run works on what the first one left: 714, 724 and 104. The request's 7 -> 0 would
  // change two records, the hooks' 1 -> 9 changes only the last, so the count tells which digits
  // were used.
  auto asked = RunPrefixWalk({path, "TEL", false, {"7", "0"}}, Digits("1", "9"));
  EXPECT_EQ(asked.changed, 1) << "the hooks' digits, not the request's";
  const std::string after = ReadBytes(path);
  EXPECT_EQ(after.substr(FieldByte(0), 3), "714");
  EXPECT_EQ(after.substr(FieldByte(1), 3), "724");
  EXPECT_EQ(after.substr(FieldByte(2), 3), "904");
}

TEST_F(PrefixWalkTest, DeletedRecordsAreRewrittenLikeTheOthers) {
  const auto path = Table({"014", "015", "415"}, 10, {false, true, true});
  const auto report = RunPrefixWalk({path, "TEL"}, Digits("0", "7"));
  // The live 014 and the deleted 015 change; 415 does not start with 0. A walk that passed over
  // deleted records would report 1.
  EXPECT_EQ(report.changed, 2);
  const std::string after = ReadBytes(path);
  EXPECT_EQ(after[FieldByte(1)], '7');
  EXPECT_EQ(after[FieldByte(1) - 1], '*') << "the deletion flag stays";
}

// A record whose bytes would stay the same is not changed: the run writes
// nothing, not even the header's date.
TEST_F(PrefixWalkTest, OldDigitEqualToNewChangesAndWritesNothing) {
  const auto path = Table({"014", "415", "016"});
  std::string bytes = ReadBytes(path);
  bytes[1] = 80;  // a date long past, to see it change
  test_support::WriteBytes(path, bytes);
  // With the file's time set back, even a write that puts the same bytes in place would show as a
  // new time.
  test_support::AgeModificationTime(path);
  const auto before = Snapshot(path);
  const auto report = RunPrefixWalk({path, "TEL"}, Digits("0", "0"));
  EXPECT_EQ(report.end, WalkEnd::Completed);
  // Both 014 and 016 match the old digit, but a match alone does not count: the byte must differ
  // afterwards.
  EXPECT_EQ(report.changed, 0);
  const auto after = Snapshot(path);
  EXPECT_EQ(after.mtimeSeconds, before.mtimeSeconds) << "the table was written";
  EXPECT_EQ(after.bytes, before.bytes);
}

TEST_F(PrefixWalkTest, AFieldWiderThan65KeepsItsTail) {
  // The text fills the field to its last byte, with a different letter at the end, so a tail that
  // is cut, moved or blanked would show.
  std::string wide = "0" + std::string(70, 'a') + std::string(29, 'z');  // 100 bytes
  const auto path = Table({wide}, 100);
  const std::string before = ReadBytes(path);
  RunPrefixWalk({path, "TEL"}, Digits("0", "7"));
  wide[0] = '7';
  EXPECT_EQ(ReadBytes(path).substr(FieldByte(0, 100), 100), wide);
  // The file must neither grow nor shrink: the field is rewritten in place.
  EXPECT_EQ(WithoutDate(ReadBytes(path), before).size(), before.size());
}

TEST_F(PrefixWalkTest, ReportsStartVisitsAndChangesThroughItsHooks) {
  const auto path = Table({"014", "415", "016", "017"});
  std::vector<int64_t> seen;
  int64_t total = -1;
  PrefixWalkHooks hooks = Digits("0", "7");
  hooks.started = [&](int64_t count) {
    total = count;
    // The 0 marks the start in the same list as the visits, so the comparison below also proves
    // that started comes before the first record.
    seen.push_back(0);
  };
  hooks.afterRecord = [&](int64_t visited) {
    seen.push_back(visited);
    return true;
  };
  const auto report = RunPrefixWalk({path, "TEL"}, hooks);
  EXPECT_EQ(total, 4);
  // afterRecord is given the number of records visited so far, counted from 1, and is called for
  // 415 too although it does not change.
  EXPECT_EQ(seen, (std::vector<int64_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(report.recordCount, 4);
  EXPECT_EQ(report.visited, 4);
  EXPECT_EQ(report.changed, 3);
  EXPECT_FALSE(report.error);
  EXPECT_FALSE(report.indexOutOfDate);
}

TEST_F(PrefixWalkTest, DigitsChangedDuringTheWalkApplyToTheFollowingRecords) {
  const auto path = Table({"014", "015", "016", "017"});
  std::string after = "7";
  PrefixWalkHooks hooks;
  // The capture by reference matters: the hook is asked again for each record and must see the
  // current value of after.
  hooks.digits = [&] { return PrefixDigits{"0", after}; };
  hooks.afterRecord = [&](int64_t visited) {
    // The new digit is set once record 2 is done, so it holds from record 3 on: 7, 7, 9, 9.
    if (visited == 2) after = "9";
    return true;
  };
  RunPrefixWalk({path, "TEL"}, hooks);
  const std::string bytes = ReadBytes(path);
  EXPECT_EQ(std::string({bytes[FieldByte(0)], bytes[FieldByte(1)], bytes[FieldByte(2)], bytes[FieldByte(3)]}), "7799");
}

TEST_F(PrefixWalkTest, AnEmptyTableIsNotWritten) {
  const auto path = Table({});
  test_support::AgeModificationTime(path);
  const auto before = Snapshot(path);
  // -1 tells "never called" apart from a call with 0; started must be called even for a table
  // without records.
  int64_t total = -1;
  PrefixWalkHooks hooks = Digits("0", "7");
  hooks.started = [&](int64_t count) { total = count; };
  const auto report = RunPrefixWalk({path, "TEL"}, hooks);
  EXPECT_EQ(report.end, WalkEnd::Completed);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(report.visited, 0);
  // The whole snapshot is compared, so not even the header may be touched when there is nothing to
  // visit.
  EXPECT_EQ(Snapshot(path), before);
}

TEST_F(PrefixWalkTest, ASimulationCountsAndWritesNothing) {
  const auto path = Table({"014", "415", "016"});
  test_support::AgeModificationTime(path);
  const auto before = Snapshot(path);
  // The third member asks for a simulation: the walk counts 014 and 016 as changed, as a real run
  // would, but leaves the file alone.
  dbf::PrefixWalkRequest request{path, "TEL", true};
  const auto report = RunPrefixWalk(request, Digits("0", "7"));
  EXPECT_EQ(report.end, WalkEnd::Completed);
  EXPECT_EQ(report.changed, 2);
  EXPECT_EQ(Snapshot(path), before);
}

TEST_F(PrefixWalkTest, StoppingAfterARecordKeepsWhatWasDoneAndRunningAgainFinishes) {
  const auto path = Table(std::vector<std::string>(static_cast<size_t>(kManyRecords), "0145"));
  const auto reference = dir / "reference.dbf";
  std::filesystem::copy_file(path, reference);
  // The copy is walked in one go and serves as the result that the interrupted run and its
  // continuation must reach together.
  RunPrefixWalk(InSmallBlocks(reference), Digits("0", "7"));

  PrefixWalkHooks hooks = Digits("0", "7");
  // Stopped in the second block.
  constexpr int64_t kStop = kBlockRecords + kBlockRecords / 2;
  // The hook answers after the record has been handled, so the record at which it returns false is
  // still done: with kStop at 8 + 4 = 12, records 1 to 12 are changed.
  hooks.afterRecord = [](int64_t visited) { return visited < kStop; };
  const auto stopped = RunPrefixWalk(InSmallBlocks(path), hooks);
  EXPECT_EQ(stopped.end, WalkEnd::Interrupted);
  EXPECT_EQ(stopped.visited, kStop);
  EXPECT_EQ(stopped.changed, kStop);
  const std::string bytes = ReadBytes(path);
  // FieldByte counts records from 0, so kStop - 1 is the last record done and kStop the first one
  // left.
  EXPECT_EQ(bytes[FieldByte(kStop - 1)], '7');
  EXPECT_EQ(bytes[FieldByte(kStop)], '0');
  // The rest is done by a second run; the result is that of one run.
  const auto again = RunPrefixWalk(InSmallBlocks(path), Digits("0", "7"));
  // Running again is harmless here because a rewritten record now starts with 7 and no longer
  // matches 0; only the 8 remaining records change.
  EXPECT_EQ(again.changed, kManyRecords - kStop);
  EXPECT_EQ(ReadBytes(path), ReadBytes(reference));
}

TEST_F(PrefixWalkTest, TheBlockWalkTellsItsCallerWhereItAsksAndStopsWhereItSays) {
  std::vector<std::string> values;
  // Every third record, starting with the first, does not match. That is 7 of 20, so 13 change and
  // the visited and changed counts differ.
  for (int64_t i = 0; i < kManyRecords; ++i) values.push_back(i % 3 == 0 ? "1145" : "0145");
  const auto path = Table(values);
  const auto reference = dir / "reference.dbf";
  std::filesystem::copy_file(path, reference);
  const auto whole = RunPrefixWalk(InSmallBlocks(reference), Digits("0", "7"));

  // Told after the first record, at each count asked for, at the end of
  // each block (records 8 and 16), and at the end of the table.
  std::vector<int64_t> told;
  PrefixWalkHooks hooks;
  // The return value is the next count at which the hook wants to be called; the end of a block
  // calls it anyway, and the latest answer replaces the one before.
  hooks.reached = [&](int64_t visited) {
    told.push_back(visited);
    // Traced: 1 asks for 4, 4 for 7, and 7 for 10. The block ends at 8 first, and the answer there
    // moves the request to 11, so 10 is never told. From 11 on only block ends are wanted, which
    // gives 16 and 20.
    return visited < 10 ? visited + 3 : dbf::kEveryBlock;
  };
  dbf::PrefixWalkRequest request = InSmallBlocks(path);
  request.digits = {"0", "7"};
  const auto report = RunPrefixWalk(request, hooks);
  EXPECT_EQ(told, (std::vector<int64_t>{1, 4, 7, 8, 11, 16, 20}));
  EXPECT_EQ(report.changed, whole.changed);
  EXPECT_EQ(ReadBytes(path), ReadBytes(reference)) << "the same bytes as record by record";

  // Stopped at record 11, in the second block: what was done stays, and
  // running again finishes the job.
  const auto path2 = Table(values);
  constexpr int64_t kStop = 11;
  // The calls at 1 and at the block end 8 both ask for 11, and the call at 11 stops the walk.
  hooks.reached = [](int64_t visited) { return visited < kStop ? kStop : dbf::kStopWalk; };
  const auto stopped = RunPrefixWalk(request, hooks);
  EXPECT_EQ(stopped.end, WalkEnd::Interrupted);
  EXPECT_EQ(stopped.visited, kStop);
  const std::string bytes = ReadBytes(path2);
  // Records 11 and 12 both started with 0, so the two bytes show exactly where the walk stopped.
  EXPECT_EQ(bytes[FieldByte(kStop - 1)], '7');
  EXPECT_EQ(bytes[FieldByte(kStop)], '0');
  const auto again = RunPrefixWalk(request, {});
  // The first run changes 7 of its 11 records and the second 6 of the rest, together the 13 of the
  // uninterrupted walk.
  EXPECT_EQ(stopped.changed + again.changed, whole.changed);
  EXPECT_EQ(ReadBytes(path2), ReadBytes(reference));
}

TEST_F(PrefixWalkTest, RefusesAFieldWhoseBytesAreNotCharacters) {
  // The binary and memo types of the variants, and letters no variant
  // defines: nothing says their bytes are text. (A type byte that is no
  // printable character marks the header as damaged: see layout_test.)
  for (char type : std::string("MGPBIYT@+O0WQ9XV")) {
    SCOPED_TRACE(std::string(1, type));
    TableDesign design;
    design.fields = {{"TEL", 'C', 10}, {"DATA", type, 10}};
    // The DATA value starts with 0, so the walk would have changed it had the type been accepted.
    // TEL beside it is a field that could be walked, which shows that the refusal concerns the
    // requested field.
    const auto path = dbf_test::WriteTable(dir / "t.dbf", design, {{{"014", "0000000012"}, false}});
    test_support::AgeModificationTime(path);
    const auto before = Snapshot(path);
    const auto report = RunPrefixWalk({path, "DATA"}, Digits("0", "7"));
    EXPECT_EQ(report.end, WalkEnd::Refused);
    ASSERT_TRUE(report.error);
    EXPECT_EQ(report.error->kind, dbf::ErrorKind::UnsupportedField);
    const std::string named(1, type);
    const std::string& message = report.error->message;
    // A known type is named by its letter with a description after it, any other is called
    // unknown. Both wordings must show the letter.
    EXPECT_TRUE(message.find("type " + named + " (") != std::string::npos ||
                message.find("type inconnu (" + named + ")") != std::string::npos)
        << message;
    EXPECT_EQ(Snapshot(path), before);
  }
  // The other side of the rule: these types are stored as characters, so the walk accepts them and
  // changes the leading 0.
  for (char type : std::string("CNFDL")) {
    TableDesign design;
    design.fields = {{"DATA", type, 10}};
    const auto path = dbf_test::WriteTable(dir / "t.dbf", design, {{{"0000000012"}, false}});
    EXPECT_EQ(RunPrefixWalk({path, "DATA"}, Digits("0", "7")).changed, 1) << type;
  }
}

TEST_F(PrefixWalkTest, RefusalsLeaveTheTableUntouchedAndSayWhy) {
  const auto path = Table({"014"});
  test_support::AgeModificationTime(path);
  const auto before = Snapshot(path);

  const auto missingField = RunPrefixWalk({path, "TELEPHONE"}, Digits("0", "7"));
  EXPECT_EQ(missingField.end, WalkEnd::Refused);
  EXPECT_EQ(missingField.error->kind, dbf::ErrorKind::NoSuchField);
  EXPECT_EQ(missingField.error->message, "La table n'a pas de champ « TELEPHONE ».");

  const auto missingTable = RunPrefixWalk({dir / "absent.dbf", "TEL"}, Digits("0", "7"));
  EXPECT_EQ(missingTable.end, WalkEnd::Refused);
  EXPECT_EQ(missingTable.error->kind, dbf::ErrorKind::NotFound);

  // A second context holds the table open while the walk tries to open it, so the walk must refuse
  // with InUse instead of sharing the file.
  dbf::Context holder = dbf::ProgramContext();
  auto held = holder.Open(path);
  ASSERT_TRUE(held);
  const auto inUse = RunPrefixWalk({path, "TEL"}, Digits("0", "7"));
  EXPECT_EQ(inUse.end, WalkEnd::Refused);
  EXPECT_EQ(inUse.error->kind, dbf::ErrorKind::InUse);
  // The holder closes its table before the last snapshot, so the comparison also covers what
  // opening and closing without a change leave behind.
  ASSERT_TRUE(held->Close());
  // One comparison at the end covers all the refusals above.
  EXPECT_EQ(Snapshot(path), before);
}

TEST_F(PrefixWalkTest, ABadDeletionFlagAnywhereAheadRefusesTheRunBeforeItsFirstWrite) {
  // In the first record, further in the first block, in a later block, in
  // the last record.
  for (int64_t bad : {int64_t{0}, int64_t{5}, 2 * kBlockRecords + 1, kManyRecords - 1})
    for (const bool byBlocks : {false, true}) {
      SCOPED_TRACE(std::to_string(bad) + (byBlocks ? ", a block at a time" : ", record by record"));
      const auto path = Table(std::vector<std::string>(static_cast<size_t>(kManyRecords), "0145"));
      std::string bytes = ReadBytes(path);
      // The byte just before the field is the deletion flag. 'X' is 0x58, the value quoted in the
      // message.
      bytes[FieldByte(static_cast<size_t>(bad)) - 1] = 'X';
      test_support::WriteBytes(path, bytes);
      test_support::AgeModificationTime(path);
      const auto before = Snapshot(path);
      dbf::PrefixWalkRequest request = InSmallBlocks(path);
      request.digits = {"0", "7"};
      const auto report = byBlocks ? RunPrefixWalk(request, {}) : RunPrefixWalk(request, Digits("0", "7"));
      EXPECT_EQ(report.end, WalkEnd::Refused);
      ASSERT_TRUE(report.error);
      EXPECT_EQ(report.error->kind, dbf::ErrorKind::Damaged);
      // The message counts records from 1, so index 0 is reported as number 1.
      EXPECT_EQ(report.error->message, "L'enregistrement n° " + std::to_string(bad + 1) +
                                           " porte une marque d'effacement invalide (octet 0x58 au lieu d'un "
                                           "blanc ou d'un astérisque).");
      // Nothing was changed, so an index could not have become stale.
      EXPECT_FALSE(report.indexOutOfDate);
      EXPECT_EQ(Snapshot(path), before);
    }
}

TEST_F(PrefixWalkTest, AnIoErrorStopsTheWalkAndIsNeverReportedAsDone) {
  struct Case {
    const char* name;
    test_env::Op op;
    // Counted from 1 among the calls of the kind given by op. The flag check covers the 12 records
    // after the first block, 2 at a time, in 6 reads. With the 3 reads before it, the second block
    // is read by call 3 + 6 + 1 = 10. The counts depend on the block size and on how the engine
    // reads, so a change to either moves them.
    int nth;
    int error;
    const char* message;
    // Both a failed read of the second block and a failed write of the first are expected with 7
    // visited, not 8: the error comes before the eighth record is counted. When the sync at close
    // fails, all 20 have been visited and the run must still end as Failed.
    int64_t visited;  // records visited when the walk stopped
  } cases[] = {
      // Reads: the header in two, the first block, the flag check over the
      // rest before the first write, then the second block.
      {"reading the first block", test_env::Op::Read, 3, EIO,
       "La lecture du fichier a échoué : erreur d'entrée-sortie sur le support.", 0},
      {"reading the second block", test_env::Op::Read,
       3 + static_cast<int>((kManyRecords - kBlockRecords + kFlagReadRecords - 1) / kFlagReadRecords) + 1, EIO,
       "La lecture du fichier a échoué : erreur d'entrée-sortie sur le support.", kBlockRecords - 1},
      // A failed write or sync may leave changes in the cache only: said.
      {"writing the first block", test_env::Op::Write, 1, ENOSPC,
       "L'écriture dans le fichier a échoué : le disque est plein. Des enregistrements modifiés avant "
       "l'échec ne sont peut-être pas sur le disque ; relancer la transformation refera ceux qui manquent.",
       kBlockRecords - 1},
      {"syncing at close", test_env::Op::Sync, 1, EIO,
       "L'enregistrement sur disque a échoué : erreur d'entrée-sortie sur le support. Des enregistrements "
       "modifiés avant l'échec ne sont peut-être pas sur le disque ; relancer la transformation refera ceux "
       "qui manquent.",
       kManyRecords},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = Table(std::vector<std::string>(static_cast<size_t>(kManyRecords), "0145"));
    // A new environment for each case starts the count of calls afresh. It is made after the table
    // is written, and it must outlive the walk, which reaches it through a plain pointer in the
    // request.
    test_env::TestEnv env;
    env.FailCall(c.op, c.nth, c.error);
    dbf::PrefixWalkRequest request = InSmallBlocks(path);
    request.env = &env;
    const auto report = RunPrefixWalk(request, Digits("0", "7"));
    EXPECT_EQ(report.end, WalkEnd::Failed);
    ASSERT_TRUE(report.error);
    EXPECT_EQ(report.error->kind, dbf::ErrorKind::Io);
    EXPECT_EQ(report.error->message, c.message);
    EXPECT_EQ(report.visited, c.visited);
    // The table was closed: it can be opened again at once.
    dbf::Context context = dbf::ProgramContext();
    // A table still held by the failed walk would be refused as in use, so a successful open shows
    // that it was released.
    EXPECT_TRUE(context.Open(path));
  }
}

TEST_F(PrefixWalkTest, WarnsThatAnIndexBesideTheTableIsOutOfDate) {
  struct Case {
    const char* name;
    const char* indexFile;  // beside the table, or none
    // Goes into the table flags of the header; the cases set it to 1 to announce a production
    // index. The expected results follow the files present, not this value.
    uint8_t flags;
    // The stored number is 014, so "0" changes the record and "9" changes nothing.
    std::string before;
    bool simulate;
    bool expected;
  } cases[] = {
      {"no index", nullptr, 0, "0", false, false},
      // The header's flag names an index that is not there: none is stale.
      {"production index in the header, no file", nullptr, 1, "0", false, false},
      {"production index in the header and its file", "T.mdx", 1, "0", false, true},
      {"an .MDX beside", "T.MDX", 0, "0", false, true},
      {"a .cdx beside", "t.cdx", 0, "0", false, true},
      {"a .Ndx beside", "t.Ndx", 0, "0", false, true},
      {"an index of another table", "u.ndx", 0, "0", false, false},
      {"nothing changed", "t.mdx", 1, "9", false, false},
      {"a simulation", "t.mdx", 1, "0", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own folder, otherwise the index file of one case would still lie beside
    // the table of the next.
    ScratchDir folder;
    TableDesign design;
    design.tableFlags = c.flags;
    design.fields = {{"TEL", 'C', 10}};
    const auto path = dbf_test::WriteTable(folder / "t.dbf", design, {{{"014"}, false}});
    // The content is no real index, so the walk can go only by the file's name. Upper and lower
    // case do not matter, neither in the stem (T.mdx beside t.dbf) nor in the extension (t.Ndx).
    if (c.indexFile) test_support::WriteBytes(folder / c.indexFile, "index");
    const std::string before = c.indexFile ? ReadBytes(folder / c.indexFile) : std::string();
    const auto report = RunPrefixWalk({path, "TEL", c.simulate}, Digits(c.before, "7"));
    // Three things must come together for the warning: an index file with the table's name, at
    // least one changed record, and a real run instead of a simulation.
    EXPECT_EQ(report.indexOutOfDate, c.expected);
    if (c.indexFile) {
      EXPECT_EQ(ReadBytes(folder / c.indexFile), before) << "the index is never written";
    }
  }
}

}  // namespace
