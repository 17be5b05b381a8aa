// Renumberings by prefixes of any length, on real tables: each result
// compared with the table written anew from values rewritten as text (the
// independent way: the value without its trailing blanks, its prefix
// replaced, blank-filled again), and read back by Debian's dbfread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbf/prefix_walk.h"
#include "dbf/undo.h"
#include "tests/dbf/fixtures.h"
#include "tests/dbf/read_back.h"
#include "tests/dbf/state_folder.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using dbf::PrefixChange;
using dbf::WalkEnd;
using dbf_writer::Record;
using dbf_writer::TableDesign;
using test_support::ReadBytes;
using test_support::ScratchDir;

constexpr uint32_t kTelWidth = 10;

// Telephone fields as directories hold them (TEL, C 10), with their trailing
// blanks as the writer leaves them; every fifth record deleted.
const std::vector<std::string> kNumbers = {
    "45678901",    // eight digits beginning with 4: room for two more
    "4567890123",  // ten digits beginning with 4: no room
    "456789012",   // nine: room for one, not two
    "0474123456", "0474 12 34", "047412", "0475123456", "0612345678", "06 12",    "06",
    "",           " 0612345",   "4",      "0145678901", "(0)4 12",    "+33 6 12", "04741",
};

std::vector<Record> People(const std::vector<std::string>& numbers) {
  std::vector<Record> records;
  for (size_t i = 0; i < numbers.size(); ++i)
    records.push_back(dbf_test::Person("NOM" + std::to_string(i), numbers[i], i % 5 == 3));
  return records;
}

// The number as text after the renumbering, or nothing when it does not fit
// in the field; computed on the trimmed text, not on the field's bytes.
struct Renumbered {
  std::string text;
  bool changed = false;
  bool fits = true;
};
Renumbered AsText(const std::string& number, const PrefixChange& change, size_t width) {
  if (!number.starts_with(change.before)) return {number};
  std::string text = change.after + number.substr(change.before.size());
  if (text.size() > width) return {number, false, false};
  return {text, true};
}

struct Kind {
  const char* name;
  PrefixChange change;
};
const Kind kKinds[] = {
    {"a longer prefix: 4 becomes 014", {"4", "014"}},     {"equal lengths: 0474 becomes 0475", {"0474", "0475"}},
    {"equal lengths: 06 becomes 07", {"06", "07"}},       {"a shorter prefix: 0474 becomes 4", {"0474", "4"}},
    {"one digit for one digit: 0 becomes 7", {"0", "7"}},
};

class RenumberingTest : public ::testing::Test {
 protected:
  dbf_test::ScopedStateFolder state;
  ScratchDir dir;
};

TEST_F(RenumberingTest, EachKindGivesTheTableThatItsValuesRewrittenAsTextMake) {
  const TableDesign design = dbf_test::DirectoryDesign();
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const fs::path path = dbf_test::WriteTable(dir / "annuaire.dbf", design, People(kNumbers));
    const std::string original = ReadBytes(path);

    std::vector<std::string> expectedNumbers;
    std::vector<int64_t> notFitting;
    int64_t changed = 0;
    for (size_t i = 0; i < kNumbers.size(); ++i) {
      const Renumbered renumbered = AsText(kNumbers[i], kind.change, kTelWidth);
      expectedNumbers.push_back(renumbered.text);
      changed += renumbered.changed ? 1 : 0;
      if (!renumbered.fits) notFitting.push_back(static_cast<int64_t>(i + 1));
    }

    dbf::PrefixWalkRequest request{path, "TEL"};
    request.prefixes = kind.change;
    request.blockBytes = 4 * dbf_writer::RecordLength(design);  // a few records cross block edges
    const dbf::PrefixWalkReport report = dbf::RunPrefixWalk(request, {});
    ASSERT_EQ(report.end, WalkEnd::Completed) << (report.error ? report.error->message : "");
    EXPECT_EQ(report.changed, changed);
    EXPECT_EQ(report.notFitting, static_cast<int64_t>(notFitting.size()));
    EXPECT_EQ(report.notFittingRecords, notFitting);

    // Only TEL's bytes of the matching records, and the header's date.
    std::string expected = dbf_writer::EncodeTable(design, People(expectedNumbers));
    std::string actual = ReadBytes(path);
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_EQ(actual.substr(0, 1) + actual.substr(4), expected.substr(0, 1) + expected.substr(4))
        << test_support::DescribeDifferences(expected, actual).substr(0, 400);
    if (changed > 0) {
      EXPECT_NE(actual.substr(1, 3), original.substr(1, 3)) << "the header is dated";
    }

    if (dbf_test::ReadBackAvailable()) {
      std::string lines = "FIELDS|NOM:C:25|PRENOM:C:20|TEL:C:10|VILLE:C:30|CP:N:5\n";
      for (bool deleted : {false, true}) {
        for (size_t i = 0; i < kNumbers.size(); ++i) {
          if ((i % 5 == 3) != deleted) continue;
          lines += std::string(deleted ? "D|" : "L|") + "NOM" + std::to_string(i) + "|Jean|" + expectedNumbers[i] +
                   "|PARIS|75011\n";
        }
      }
      EXPECT_EQ(dbf_test::RunReadBack(path), lines);
    }
  }
}

TEST_F(RenumberingTest, ARecordThatDoesNotFitIsLeftAloneNamedAndToldWithItsBytes) {
  const TableDesign design = dbf_test::DirectoryDesign();
  const fs::path path = dbf_test::WriteTable(dir / "annuaire.dbf", design, People(kNumbers));
  dbf::PrefixWalkRequest request{path, "TEL", true};
  request.prefixes = PrefixChange{"4", "014"};
  std::vector<std::string> told;
  dbf::PrefixWalkHooks hooks;
  hooks.matched = [&](int64_t record, std::string_view before, std::string_view after, dbf::PrefixFit fit) {
    told.push_back(std::to_string(record) + ":" + std::string(before) + ">" +
                   (fit == dbf::PrefixFit::DoesNotFit ? "no room" : std::string(after)));
  };
  const std::string original = ReadBytes(path);
  const dbf::PrefixWalkReport report = dbf::RunPrefixWalk(request, hooks);
  EXPECT_EQ(report.end, WalkEnd::Completed);
  EXPECT_EQ(ReadBytes(path), original) << "a simulation writes nothing";
  EXPECT_EQ(report.changed, 2);
  EXPECT_EQ(report.notFitting, 2);
  EXPECT_EQ(report.notFittingRecords, (std::vector<int64_t>{2, 3}));
  EXPECT_EQ(told, (std::vector<std::string>{"1:45678901  >0145678901", "2:4567890123>no room", "3:456789012 >no room",
                                            "13:4         >014       "}));
}

TEST_F(RenumberingTest, AFieldOfWidthOne) {
  TableDesign design;
  design.fields = {{"F", 'C', 1}};
  const std::vector<Record> records = {{{"4"}}, {{"0"}}, {{" "}}, {{"4"}, true}};
  struct Case {
    const char* name;
    PrefixChange change;
    std::vector<std::string> expected;
    int64_t changed, notFitting;
  } cases[] = {
      {"one for one", {"4", "5"}, {"5", "0", "", "5"}, 2, 0},
      {"a longer prefix never fits", {"4", "01"}, {"4", "0", "", "4"}, 0, 2},
      {"an old prefix longer than the field never matches", {"06", "7"}, {"4", "0", "", "4"}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dbf_test::WriteTable(dir / "f.dbf", design, records);
    dbf::PrefixWalkRequest request{path, "F"};
    request.prefixes = c.change;
    const dbf::PrefixWalkReport report = dbf::RunPrefixWalk(request, {});
    ASSERT_EQ(report.end, WalkEnd::Completed);
    EXPECT_EQ(report.changed, c.changed);
    EXPECT_EQ(report.notFitting, c.notFitting);
    std::vector<Record> expected = records;
    for (size_t i = 0; i < expected.size(); ++i) expected[i].values = {c.expected[i]};
    const std::string bytes = ReadBytes(path), wanted = dbf_writer::EncodeTable(design, expected);
    EXPECT_EQ(bytes.substr(4), wanted.substr(4));
  }
}

TEST_F(RenumberingTest, PrefixesOfAnotherLengthAreForCharacterFieldsOnly) {
  TableDesign design;
  design.fields = {{"TEL", 'C', 10}, {"NUM", 'N', 10}, {"JOUR", 'D', 8}};
  const fs::path path = dbf_test::WriteTable(dir / "t.dbf", design, {{{"4567", "4567", "19990101"}}});
  const std::string original = ReadBytes(path);
  for (const char* field : {"NUM", "JOUR"}) {
    SCOPED_TRACE(field);
    dbf::PrefixWalkRequest request{path, field};
    request.prefixes = PrefixChange{"4", "04"};
    const dbf::PrefixWalkReport report = dbf::RunPrefixWalk(request, {});
    EXPECT_EQ(report.end, WalkEnd::Refused);
    ASSERT_TRUE(report.error);
    EXPECT_EQ(report.error->kind, dbf::ErrorKind::UnsupportedField);
    EXPECT_NE(report.error->message.find("ce qui n'est permis que dans un champ de caractères (type C)"),
              std::string::npos)
        << report.error->message;
    EXPECT_EQ(ReadBytes(path), original);
  }
  // Equal lengths stay allowed there: only the prefix's bytes change.
  dbf::PrefixWalkRequest request{path, "JOUR"};
  request.prefixes = PrefixChange{"1999", "2000"};
  EXPECT_EQ(dbf::RunPrefixWalk(request, {}).changed, 1);
}

// Runs of each kind one after the other on one table, then undone one by
// one, newest first: each undo gives back, byte for byte, the table as it was
// before that run, records that did not fit included.
TEST_F(RenumberingTest, EachKindIsUndoneByteForByte) {
  const TableDesign design = dbf_test::DirectoryDesign();
  const fs::path path = dbf_test::WriteTable(dir / "annuaire.dbf", design, People(kNumbers));
  // In this order each run finds records to change.
  const Kind kinds[] = {
      {"equal lengths: 0474 becomes 0475", {"0474", "0475"}}, {"a longer prefix: 4 becomes 014", {"4", "014"}},
      {"a shorter prefix: 0145 becomes 4", {"0145", "4"}},    {"equal lengths: 06 becomes 07", {"06", "07"}},
      {"one digit for one digit: 0 becomes 7", {"0", "7"}},
  };
  std::vector<std::string> before;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    before.push_back(ReadBytes(path));
    dbf::PrefixWalkRequest request{path, "TEL"};
    request.prefixes = kind.change;
    request.blockBytes = 4 * dbf_writer::RecordLength(design);
    const dbf::PrefixWalkReport report = dbf::RunPrefixWalk(request, {});
    ASSERT_EQ(report.end, WalkEnd::Completed) << (report.error ? report.error->message : "");
    ASSERT_FALSE(report.journalError) << report.journalError->message;
    ASSERT_GT(report.changed, 0);
    ASSERT_NE(ReadBytes(path), before.back());
  }
  while (!before.empty()) {
    SCOPED_TRACE(kinds[before.size() - 1].name);
    const dbf::UndoReport undo = dbf::UndoLastRun(path);
    ASSERT_EQ(undo.end, dbf::UndoEnd::Done) << (undo.error ? undo.error->message : "");
    const std::string bytes = ReadBytes(path);
    EXPECT_TRUE(bytes == before.back()) << test_support::DescribeDifferences(before.back(), bytes).substr(0, 400);
    before.pop_back();
  }
  EXPECT_EQ(dbf::UndoLastRun(path).end, dbf::UndoEnd::NothingToUndo);
}

// A run of a shorter prefix stopped part way is undone as it stands; once
// the same command has finished it, the two are one job, which one undo
// gives back whole.
TEST_F(RenumberingTest, AnInterruptedRunIsUndoneWithOrWithoutTheRunThatFinishesIt) {
  const TableDesign design = dbf_test::DirectoryDesign();
  for (const bool finished : {false, true}) {
    SCOPED_TRACE(finished ? "finished by a second run" : "left as it stopped");
    const fs::path path = dbf_test::WriteTable(dir / "annuaire.dbf", design, People(kNumbers));
    const std::string original = ReadBytes(path);
    dbf::PrefixWalkRequest request{path, "TEL"};
    request.prefixes = PrefixChange{"0474", "4"};
    request.blockBytes = 4 * dbf_writer::RecordLength(design);
    dbf::PrefixWalkHooks stopEarly;
    stopEarly.afterRecord = [](int64_t visited) { return visited < 5; };
    const dbf::PrefixWalkReport stopped = dbf::RunPrefixWalk(request, stopEarly);
    ASSERT_EQ(stopped.end, WalkEnd::Interrupted);
    ASSERT_EQ(stopped.changed, 2) << "records 4 and 5 of the 0474 numbers";
    if (finished) {
      ASSERT_EQ(dbf::RunPrefixWalk(request, {}).end, WalkEnd::Completed);
    }
    ASSERT_NE(ReadBytes(path), original);
    const dbf::UndoReport undo = dbf::UndoLastRun(path);
    ASSERT_EQ(undo.end, dbf::UndoEnd::Done) << (undo.error ? undo.error->message : "");
    EXPECT_TRUE(ReadBytes(path) == original);
    EXPECT_EQ(dbf::UndoLastRun(path).end, dbf::UndoEnd::NothingToUndo);
  }
}

}  // namespace
