// A run and its undo on real tables: the journal the run leaves, the table
// given back byte for byte, and every check that refuses an undo.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "dbf/journal.h"
#include "dbf/journal_store.h"
#include "dbf/prefix_walk.h"
#include "dbf/undo.h"
#include "tests/dbf/fixtures.h"
#include "tests/dbf/state_folder.h"
#include "tests/support/scratch_dir.h"
#include "tools/test_env.h"

namespace {

namespace fs = std::filesystem;
using dbf::RunPrefixWalk;
using dbf::UndoEnd;
using dbf::UndoLastRun;
using dbf::WalkEnd;
using dbf_writer::Record;
using dbf_writer::TableDesign;
using dbf_writer::Variant;
using test_support::ReadBytes;
using test_support::ScratchDir;
using test_support::WriteBytes;

// The runs here go in blocks of kBlockRecords records, so that a table of a
// few records spans several blocks.
constexpr int kBlockRecords = 5;

// `request` in blocks of kBlockRecords records of a table of `design`.
dbf::PrefixWalkRequest InSmallBlocks(dbf::PrefixWalkRequest request,
                                     const TableDesign& design = dbf_test::DirectoryDesign()) {
  request.blockBytes = static_cast<size_t>(kBlockRecords) * dbf_writer::RecordLength(design);
  return request;
}

dbf::PrefixWalkReport Walk(const fs::path& table, std::string before = "0", std::string after = "7",
                           bool simulate = false, dbf::Env* env = nullptr) {
  dbf::PrefixWalkRequest request = InSmallBlocks({table, "TEL", simulate, {std::move(before), std::move(after)}});
  request.env = env;
  return RunPrefixWalk(request, {});
}

std::string Why(const std::optional<dbf::Error>& error) { return error ? error->message : ""; }

// Two tables' bytes, compared without printing megabytes when they differ.
::testing::AssertionResult SameBytes(const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << expected.size() << " and " << actual.size() << " bytes, differing at "
                                       << test_support::DescribeDifferences(expected, actual).substr(0, 300);
}

// Blocks of one record for an undo: its check, made in the table's pass
// before the first write, is shared among threads beyond eight blocks, each
// reading its stretch of records, as on a large table.
const size_t kOneRecordBlocks = dbf_writer::RecordLength(dbf_test::DirectoryDesign());

// People of the directory table: three blocks of records, the last one short;
// an even count, so that half of them (those of TEL 0...) change.
constexpr int kPeople = 2 * kBlockRecords + 4;

class UndoTest : public ::testing::Test {
 protected:
  // The directory table of `count` people (see ManyPeople).
  fs::path People(const fs::path& path, int count = kPeople) {
    return dbf_test::WriteTable(path, dbf_test::DirectoryDesign(), dbf_test::ManyPeople(count));
  }
  // Where TEL's first byte of record `record` (1 for the first) lies.
  static size_t TelByte(int64_t record) {
    const TableDesign design = dbf_test::DirectoryDesign();
    return dbf_writer::HeaderLength(design) + static_cast<size_t>(record - 1) * dbf_writer::RecordLength(design) + 1 +
           25 + 20;
  }

  dbf_test::ScopedStateFolder state;
  ScratchDir dir;
};

struct LayoutCase {
  const char* name;
  Variant variant;
  uint8_t version;
  uint32_t telWidth;
};

class UndoLayoutTest : public UndoTest, public ::testing::WithParamInterface<LayoutCase> {};

// Deleted records and wide fields included; enough records for several
// blocks; the run changes the header's date, the undo puts it back.
TEST_P(UndoLayoutTest, RunThenUndoGivesTheOriginalBytes) {
  const LayoutCase& c = GetParam();
  TableDesign design;
  design.variant = c.variant;
  design.version = c.version;
  design.fields = {{"NOM", 'C', 12}, {"TEL", 'C', c.telWidth}, {"NOTE", 'C', 40}};
  std::vector<Record> records;
  for (int i = 0; i < 4 * kBlockRecords + 2; ++i)
    records.push_back(
        {{"N" + std::to_string(i), (i % 3 ? "0" : "4") + std::string(c.telWidth - 1, '5'), "x"}, i % 4 == 1});
  const fs::path path = dbf_test::WriteTable(dir / "t.dbf", design, records);
  const std::string original = ReadBytes(path);

  const auto run = RunPrefixWalk(InSmallBlocks({path, "TEL", false, {"0", "7"}}, design), {});
  ASSERT_EQ(run.end, WalkEnd::Completed) << Why(run.error);
  ASSERT_FALSE(ReadBytes(path) == original);

  const auto undo = UndoLastRun(path);
  ASSERT_EQ(undo.end, UndoEnd::Done) << Why(undo.error);
  EXPECT_EQ(undo.restored, run.changed);
  EXPECT_TRUE(SameBytes(original, ReadBytes(path)));
}

INSTANTIATE_TEST_SUITE_P(Layouts, UndoLayoutTest,
                         ::testing::Values(LayoutCase{"dBASE_III", Variant::DBase3, 0x03, 10},
                                           LayoutCase{"dBASE_IV", Variant::DBase3, 0x8B, 10},
                                           LayoutCase{"FoxPro", Variant::DBase3, 0xF5, 10},
                                           LayoutCase{"Visual_FoxPro", Variant::VisualFoxPro, 0x30, 10},
                                           LayoutCase{"dBASE_7", Variant::DBase7, 0x04, 10},
                                           LayoutCase{"wide_field", Variant::DBase3, 0x03, 300}),
                         [](const auto& row) { return std::string(row.param.name); });

// The newest job's journal of `table`.
fs::path Newest(const fs::path& table) {
  auto path = dbf::NewestJournalPath(table);
  EXPECT_TRUE(path && *path) << (path ? "none" : path.error().message);
  return path && *path ? **path : fs::path();
}

TEST_F(UndoTest, TheJournalIsPrivateAndHoldsNoValueOfTheTable) {
  const fs::path path = People(dir / "ANNUAIRE.DBF");
  ASSERT_EQ(Walk(path).end, WalkEnd::Completed);
  const fs::path journal = Newest(path);
  ASSERT_TRUE(fs::exists(journal));
  EXPECT_EQ(journal.parent_path().parent_path(), state.Journals());
#ifndef _WIN32
  struct stat seen {};
  ASSERT_EQ(::stat(journal.c_str(), &seen), 0);
  EXPECT_EQ(seen.st_mode & 0777, 0600u);
  for (const fs::path& folder : {state.Journals(), journal.parent_path()}) {
    ASSERT_EQ(::stat(folder.c_str(), &seen), 0);
    EXPECT_EQ(seen.st_mode & 0777, 0700u) << folder;
  }
#endif
  // A few bytes a changed record, no value of the table but its path.
  const std::string bytes = ReadBytes(journal);
  EXPECT_LT(bytes.size(), 300u + path.string().size() + kPeople / 2);
  EXPECT_EQ(bytes.find("NOM1"), std::string::npos);
  EXPECT_EQ(bytes.find("0145678912"), std::string::npos);

  auto last = dbf::FindLastRun(path);
  ASSERT_TRUE(last && *last);
  EXPECT_EQ((*last)->changed, kPeople / 2);
  EXPECT_EQ((*last)->field, "TEL");
  EXPECT_TRUE((*last)->ended);
}

// Each job undone in turn, newest first, gives back the table as it was
// before it; then there is nothing more to undo, and it is said so.
TEST_F(UndoTest, ThreeRunsAreUndoneInTurnByteForByte) {
  const fs::path path = People(dir / "T.DBF");
  std::vector<std::string> states{ReadBytes(path)};
  for (const auto& [before, after] : {std::pair{"0", "7"}, std::pair{"4", "5"}, std::pair{"7", "8"}}) {
    const auto run = Walk(path, before, after);
    ASSERT_EQ(run.end, WalkEnd::Completed) << Why(run.error);
    ASSERT_EQ(run.changed, kPeople / 2);
    states.push_back(ReadBytes(path));
  }
  for (size_t left = 3; left-- > 0;) {
    const auto undo = UndoLastRun(path);
    ASSERT_EQ(undo.end, UndoEnd::Done) << Why(undo.error);
    EXPECT_EQ(undo.restored, kPeople / 2);
    EXPECT_FALSE(undo.interrupted);
    EXPECT_EQ(undo.left, left);
    EXPECT_TRUE(SameBytes(states[left], ReadBytes(path))) << "after undoing run " << left + 1;
  }
  const auto again = UndoLastRun(path);
  EXPECT_EQ(again.end, UndoEnd::NothingToUndo);
  EXPECT_TRUE(again.undoneBefore);
  EXPECT_EQ(Why(again.error),
            "Il n'y a plus rien à annuler : toutes les transformations enregistrées de cette table ont été annulées.");
  EXPECT_TRUE(SameBytes(states[0], ReadBytes(path)));
  EXPECT_EQ(*dbf::FindLastRun(path), std::nullopt);

  // Never run, or run only by runs that changed nothing: nothing was undone.
  // Tables of enough blocks that the pass before the first write is shared
  // among threads, as the journal's plan with it.
  const int shared = static_cast<int>(dbf::kSharedPassBlocks + 2) * kBlockRecords;
  const fs::path never = People(dir / "JAMAIS.DBF");
  const fs::path unchanged = People(dir / "INCHANGE.DBF", shared);
  ASSERT_EQ(Walk(unchanged, "X", "9").end, WalkEnd::Completed);
  // The window's run, its digits read for every record.
  const fs::path unchangedByTheWindow = People(dir / "FENETRE.DBF", shared);
  dbf::PrefixWalkHooks hooks;
  hooks.digits = [] { return dbf::PrefixDigits{"5", "9"}; };
  ASSERT_EQ(RunPrefixWalk(InSmallBlocks({unchangedByTheWindow, "TEL", false, {}}), hooks).end, WalkEnd::Completed);
  for (const fs::path& table : {never, unchanged, unchangedByTheWindow})
    EXPECT_EQ(Why(UndoLastRun(table).error),
              "Il n'y a rien à annuler : aucune transformation de cette table n'est enregistrée.")
        << table;
}

// Past the bound the oldest jobs go, and the last undo says so.
TEST_F(UndoTest, TheNewestJobsAreKeptAndTheEndSaysOlderOnesWentAway) {
  const fs::path path = People(dir / "T.DBF");
  const size_t runs = dbf::kKeptJobs + 2;
  std::vector<std::string> states{ReadBytes(path)};
  for (size_t i = 0; i < runs; ++i) {
    const std::string digits[] = {"0", "1"};
    ASSERT_EQ(Walk(path, digits[i % 2], digits[(i + 1) % 2]).end, WalkEnd::Completed);
    states.push_back(ReadBytes(path));
  }
  for (size_t i = 0; i < dbf::kKeptJobs; ++i) {
    const auto undo = UndoLastRun(path);
    ASSERT_EQ(undo.end, UndoEnd::Done) << Why(undo.error);
    EXPECT_TRUE(SameBytes(states[runs - 1 - i], ReadBytes(path)));
  }
  const auto end = UndoLastRun(path);
  EXPECT_EQ(end.end, UndoEnd::NothingToUndo);
  EXPECT_TRUE(end.olderDropped);
  EXPECT_NE(Why(end.error).find("au-delà des 10 dernières"), std::string::npos) << Why(end.error);
}

// A record counts as changed only when its bytes change: a run that changes
// nothing writes nothing, journals nothing and keeps the jobs before it.
TEST_F(UndoTest, ARunThatChangesNothingKeepsTheJobsBeforeIt) {
  const fs::path path = People(dir / "T.DBF");
  ASSERT_EQ(Walk(path, "0", "7").end, WalkEnd::Completed);
  const std::string afterFirst = ReadBytes(path);
  const fs::path journal = Newest(path);
  for (const auto& [before, after, simulate] :
       {std::tuple{"0", "0", false}, std::tuple{"7", "7", false}, std::tuple{"4", "9", true},
        std::tuple{"X", "9", false}, std::tuple{"4", "", false}}) {
    const auto run = Walk(path, before, after, simulate);
    ASSERT_EQ(run.end, WalkEnd::Completed) << before << " -> " << after;
    if (!simulate) {
      EXPECT_EQ(run.changed, 0) << before << " -> " << after;
    }
    EXPECT_TRUE(SameBytes(afterFirst, ReadBytes(path))) << before << " -> " << after;
    EXPECT_EQ(Newest(path), journal);
  }
  ASSERT_EQ(UndoLastRun(path).end, UndoEnd::Done);
  EXPECT_EQ(UndoLastRun(path).end, UndoEnd::NothingToUndo);
}

TEST_F(UndoTest, TwoTablesOfOneNameInTwoFoldersKeepTheirOwnJournals) {
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  const fs::path first = People(dir / "a" / "ANNUAIRE.DBF");
  const fs::path second = People(dir / "b" / "ANNUAIRE.DBF");
  const std::string original = ReadBytes(first);
  ASSERT_EQ(Walk(first, "0", "7").end, WalkEnd::Completed);
  ASSERT_EQ(Walk(second, "4", "5").end, WalkEnd::Completed);
  EXPECT_NE(Newest(first).parent_path(), Newest(second).parent_path());
  // Named another way, a table finds its own journal.
  EXPECT_EQ(Newest(first), Newest(dir / "b" / ".." / "a" / "ANNUAIRE.DBF"));

  const auto undoSecond = UndoLastRun(second);
  ASSERT_EQ(undoSecond.end, UndoEnd::Done) << Why(undoSecond.error);
  EXPECT_TRUE(SameBytes(original, ReadBytes(second)));
  const auto undoFirst = UndoLastRun(first);
  ASSERT_EQ(undoFirst.end, UndoEnd::Done) << Why(undoFirst.error);
  EXPECT_TRUE(SameBytes(original, ReadBytes(first)));
}

// Each change made after the run refuses the undo, says which check failed,
// and leaves the table as it found it; the journal stays.
TEST_F(UndoTest, ATableChangedSinceTheRunIsNotUndone) {
  // In the last block; its number is odd, so its TEL began with 0.
  constexpr int64_t kChangedRecord = 2 * kBlockRecords + 1;
  const std::string contentMessage =
      "Le contenu de la table n'est plus celui que la dernière transformation a laissé dans les enregistrements "
      "qu'elle a changés : ce n'est plus le même fichier (copié par-dessus, ou recréé), ou un autre programme les a "
      "modifiés depuis.";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    std::string message;
  } cases[] = {
      {"a journaled byte",
       [](const fs::path& path) {
         std::string bytes = ReadBytes(path);
         bytes[TelByte(kChangedRecord)] = '3';
         WriteBytes(path, bytes);
       },
       "L'enregistrement n° " + std::to_string(kChangedRecord) +
           " a été modifié depuis la dernière transformation : le champ « TEL » porte « 3 » au lieu de « 7 » (ou "
           "de « 0 » avant elle)."},
      {"another field of a changed record",
       [](const fs::path& path) {
         std::string bytes = ReadBytes(path);
         bytes[TelByte(kChangedRecord) - 20] = 'Z';
         WriteBytes(path, bytes);
       },
       contentMessage},
      {"another table of the same size copied over it (the same inode)",
       [this](const fs::path& path) {
         std::vector<Record> others = dbf_test::ManyPeople(kPeople);
         for (Record& record : others) {
           record.values[0] = "AUTRE";
           if (record.values[2][0] == '0') record.values[2][0] = '7';
         }
         const fs::path other = dbf_test::WriteTable(dir / "AUTRE.DBF", dbf_test::DirectoryDesign(), others);
         std::string bytes = ReadBytes(other);
         const std::string now = ReadBytes(path);
         std::copy(now.begin() + 1, now.begin() + 4, bytes.begin() + 1);  // its date too
         WriteBytes(path, bytes);
       },
       contentMessage},
      {"the size", [](const fs::path& path) { WriteBytes(path, ReadBytes(path) + "x"); },
       "La taille de la table a changé depuis la dernière transformation (" +
           std::to_string(dbf_writer::HeaderLength(dbf_test::DirectoryDesign()) +
                          kPeople * dbf_writer::RecordLength(dbf_test::DirectoryDesign()) + 2) +
           " octets au lieu de " +
           std::to_string(dbf_writer::HeaderLength(dbf_test::DirectoryDesign()) +
                          kPeople * dbf_writer::RecordLength(dbf_test::DirectoryDesign()) + 1) +
           ")."},
      {"replaced by another file of the same name",
       [](const fs::path& path) {
         // A copy made beside it, then renamed over it: another file.
         fs::path copy = path;
         copy += ".copie";
         WriteBytes(copy, ReadBytes(path));
         fs::rename(copy, path);
       },
       "Ce n'est plus le fichier que la dernière transformation a modifié : il a été remplacé depuis."},
      {"the header's date",
       [](const fs::path& path) {
         std::string bytes = ReadBytes(path);
         bytes[3] = static_cast<char>(bytes[3] == 1 ? 2 : 1);
         WriteBytes(path, bytes);
       },
       "La date de dernière mise à jour de la table a changé depuis la dernière transformation."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = People(dir / "T.DBF");
    ASSERT_EQ(Walk(path).end, WalkEnd::Completed);
    c.change(path);
    const std::string changed = ReadBytes(path);
    const auto undo = UndoLastRun(path);
    EXPECT_EQ(undo.end, UndoEnd::Refused);
    EXPECT_EQ(Why(undo.error), c.message);
    EXPECT_TRUE(SameBytes(changed, ReadBytes(path)));
    EXPECT_TRUE(fs::exists(Newest(path)));
    fs::remove_all(state.Journals());
    fs::remove(path);
  }
}

// A change in the last record the run changed, which the last stretch of a
// shared check reads, refuses the undo untouched, from a table of one record
// (one stretch) to tables where some stretches have no record; once given
// back, the undo goes through.
TEST_F(UndoTest, TheCheckSharedAmongThreadsFindsAChangeInTheLastStretch) {
  for (const int count : {1, 9, 200}) {
    const int64_t last = count % 2 == 0 ? count - 1 : count;  // the last record whose TEL began with 0
    const struct {
      const char* name;
      size_t at;
      char now;
      std::string says;
    } changes[] = {
        {"its TEL", TelByte(last), '3', "L'enregistrement n° " + std::to_string(last) + " a été modifié"},
        {"another of its fields", TelByte(last) - 20, 'Z', "Le contenu de la table n'est plus celui"},
    };
    for (const auto& change : changes) {
      SCOPED_TRACE(std::to_string(count) + " records, " + change.name + " changed");
      const fs::path path = People(dir / "T.DBF", count);
      const std::string original = ReadBytes(path);
      ASSERT_EQ(Walk(path).end, WalkEnd::Completed);
      std::string changed = ReadBytes(path);
      const char was = changed[change.at];
      changed[change.at] = change.now;
      WriteBytes(path, changed);

      const auto refused = UndoLastRun(path, kOneRecordBlocks);
      EXPECT_EQ(refused.end, UndoEnd::Refused);
      EXPECT_NE(Why(refused.error).find(change.says), std::string::npos) << Why(refused.error);
      EXPECT_TRUE(SameBytes(changed, ReadBytes(path)));

      changed[change.at] = was;
      WriteBytes(path, changed);
      const auto undo = UndoLastRun(path, kOneRecordBlocks);
      ASSERT_EQ(undo.end, UndoEnd::Done) << Why(undo.error);
      EXPECT_EQ(undo.restored, (count + 1) / 2);
      EXPECT_TRUE(SameBytes(original, ReadBytes(path)));
      fs::remove_all(state.Journals());
      fs::remove(path);
    }
  }
}

// The undo reads every block before its first write: a bad deletion flag,
// even in a block where nothing is to be given back, refuses it untouched.
TEST_F(UndoTest, ABadFlagAnywhereRefusesTheUndoUntouched) {
  const fs::path path = People(dir / "T.DBF");
  ASSERT_EQ(Walk(path).end, WalkEnd::Completed);
  std::string bytes = ReadBytes(path);
  // The last record's flag; its TEL began with 4: the undo has nothing to
  // give back there.
  bytes[TelByte(kPeople) - 1 - 25 - 20] = 'X';
  WriteBytes(path, bytes);
  for (const std::optional<size_t> block :
       {std::optional<size_t>(),
        std::optional<size_t>(kBlockRecords * dbf_writer::RecordLength(dbf_test::DirectoryDesign()))}) {
    const auto undo = UndoLastRun(path, block);
    EXPECT_EQ(undo.end, UndoEnd::Refused);
    EXPECT_NE(Why(undo.error).find("marque d'effacement invalide"), std::string::npos) << Why(undo.error);
    EXPECT_TRUE(SameBytes(bytes, ReadBytes(path)));
  }
}

TEST_F(UndoTest, ATableThatCannotBeOpenedOrHasNoJournalIsNotUndone) {
  const fs::path never = People(dir / "JAMAIS.DBF");
  const std::string bytes = ReadBytes(never);
  const auto none = UndoLastRun(never);
  EXPECT_EQ(none.end, UndoEnd::NothingToUndo);
  EXPECT_FALSE(none.undoneBefore);
  EXPECT_TRUE(SameBytes(bytes, ReadBytes(never)));

  const auto missing = UndoLastRun(dir / "ABSENT.DBF");
  EXPECT_EQ(missing.end, UndoEnd::Refused);
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(missing.error->kind, dbf::ErrorKind::NotFound);

  // Held by another open: refused as a run would be.
  dbf::Context context = dbf::ProgramContext();
  ASSERT_EQ(Walk(never).end, WalkEnd::Completed);
  const std::string run = ReadBytes(never);
  {
    auto held = context.Open(never);
    ASSERT_TRUE(held);
    const auto busy = UndoLastRun(never);
    EXPECT_EQ(busy.end, UndoEnd::Refused);
    ASSERT_TRUE(busy.error);
    EXPECT_EQ(busy.error->kind, dbf::ErrorKind::InUse);
  }
  EXPECT_TRUE(SameBytes(run, ReadBytes(never)));
}

// Stopped inside the second block: the first block was written, part of the
// second at the stop. Every other person's TEL begins with 0.
constexpr int64_t kStop = kBlockRecords + 2;

dbf::PrefixWalkReport StoppedWalk(const fs::path& path) {
  dbf::PrefixWalkHooks hooks;
  hooks.afterRecord = [](int64_t visited) { return visited < kStop; };
  return RunPrefixWalk(InSmallBlocks({path, "TEL", false, {"0", "7"}}), hooks);
}

TEST_F(UndoTest, AnInterruptedRunIsUndoneExactlyAndSaysSo) {
  const fs::path path = People(dir / "T.DBF");
  const std::string original = ReadBytes(path);
  const auto run = StoppedWalk(path);
  ASSERT_EQ(run.end, WalkEnd::Interrupted);
  ASSERT_EQ(run.visited, kStop);
  auto last = dbf::FindLastRun(path);
  ASSERT_TRUE(last && *last);
  EXPECT_FALSE((*last)->ended);
  const auto undo = UndoLastRun(path);
  ASSERT_EQ(undo.end, UndoEnd::Done) << Why(undo.error);
  EXPECT_TRUE(undo.interrupted);
  EXPECT_EQ(undo.restored, (kStop + 1) / 2);
  EXPECT_TRUE(SameBytes(original, ReadBytes(path)));
}

// The rerun that finishes an interrupted run is one job with it, whether the
// first run ended at a stop or was killed (its end never written).
TEST_F(UndoTest, ARerunThatFinishesAStoppedOrKilledRunIsUndoneWithIt) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "stopped");
    const fs::path path = People(dir / "T.DBF");
    const std::string original = ReadBytes(path);
    ASSERT_EQ(Walk(path, "4", "5").end, WalkEnd::Completed);  // a job before, which stays
    const std::string afterEarlier = ReadBytes(path);
    ASSERT_EQ(StoppedWalk(path).end, WalkEnd::Interrupted);
    if (killed) {
      // The end block is the journal's last: as a kill leaves it, without.
      const fs::path journal = Newest(path);
      std::string bytes = ReadBytes(journal);
      WriteBytes(journal, bytes.substr(0, bytes.size() - (dbf::journal::kBlockFrame + 21)));
    }
    const auto rerun = Walk(path);
    ASSERT_EQ(rerun.end, WalkEnd::Completed) << Why(rerun.error);
    EXPECT_EQ(rerun.changed, kPeople / 2 - (kStop + 1) / 2);

    const auto undo = UndoLastRun(path, kOneRecordBlocks);  // each part checked in stretches
    ASSERT_EQ(undo.end, UndoEnd::Done) << Why(undo.error);
    EXPECT_EQ(undo.parts, 2);
    EXPECT_FALSE(undo.interrupted);
    EXPECT_EQ(undo.restored, kPeople / 2);
    EXPECT_TRUE(SameBytes(afterEarlier, ReadBytes(path)));
    const auto earlier = UndoLastRun(path);
    ASSERT_EQ(earlier.end, UndoEnd::Done) << Why(earlier.error);
    EXPECT_TRUE(SameBytes(original, ReadBytes(path)));
    fs::remove_all(state.Journals());
    fs::remove(path);
  }
}

// The window reads its digit lists for every record: a run whose digits
// change part-way (before its first write, or after) is journaled change by
// change from there, and undone exactly. When only the new digit changes,
// the records the plan named from there on hold neither of its digits: the
// plan no longer speaks for them, however its entries are read (one record
// a read, in stretches, or many records a read).
TEST_F(UndoTest, DigitsChangedDuringTheRunAreUndoneExactly) {
  for (const dbf::PrefixDigits& then : {dbf::PrefixDigits{"4", "5"}, dbf::PrefixDigits{"0", "5"}}) {
    for (const int64_t switchAt : {int64_t{3}, int64_t{2 * kBlockRecords + 2}}) {
      for (const std::optional<size_t> blocks : {std::optional(kOneRecordBlocks), std::optional<size_t>()}) {
        SCOPED_TRACE("digits changed to " + then.before + then.after + " at record " + std::to_string(switchAt) +
                     (blocks ? ", one record a read" : ", whole blocks"));
        const fs::path path = People(dir / "T.DBF");
        const std::string original = ReadBytes(path);
        int64_t record = 0;
        dbf::PrefixWalkHooks hooks;
        hooks.digits = [&] { return ++record < switchAt ? dbf::PrefixDigits{"0", "7"} : then; };
        const auto run = RunPrefixWalk(InSmallBlocks({path, "TEL", false, {}}), hooks);
        ASSERT_EQ(run.end, WalkEnd::Completed) << Why(run.error);
        ASSERT_FALSE(SameBytes(original, ReadBytes(path)));
        const auto undo = UndoLastRun(path, blocks);
        ASSERT_EQ(undo.end, UndoEnd::Done) << Why(undo.error);
        EXPECT_EQ(undo.restored, run.changed);
        EXPECT_TRUE(SameBytes(original, ReadBytes(path)));
        fs::remove_all(state.Journals());
        fs::remove(path);
      }
    }
  }
}

// An undo stopped part-way (here by a failed write, or as a kill leaves it:
// some records back, the journal still there) is finished by undoing again.
TEST_F(UndoTest, AnUndoStoppedPartWayIsFinishedByUndoingAgain) {
  const fs::path path = People(dir / "T.DBF");
  const std::string original = ReadBytes(path);
  // In one block, and in stretches written by several threads.
  for (const std::optional<size_t> blocks : {std::optional<size_t>(), std::optional(kOneRecordBlocks)}) {
    SCOPED_TRACE(blocks ? "in stretches" : "in one block");
    ASSERT_EQ(Walk(path).end, WalkEnd::Completed);
    test_env::TestEnv env;
    env.FailCall(test_env::Op::Write, 2, EIO);
    const auto failed = UndoLastRun(path, blocks, env);
    ASSERT_EQ(failed.end, UndoEnd::Failed) << Why(failed.error);
    ASSERT_FALSE(SameBytes(original, ReadBytes(path)));
    const auto again = UndoLastRun(path, blocks);
    ASSERT_EQ(again.end, UndoEnd::Done) << Why(again.error);
    EXPECT_TRUE(SameBytes(original, ReadBytes(path)));
  }

  // Every record back but the header's date: the date alone goes back.
  ASSERT_EQ(Walk(path).end, WalkEnd::Completed);
  std::string halfway = original;
  const std::string run = ReadBytes(path);
  std::copy(run.begin() + 1, run.begin() + 4, halfway.begin() + 1);
  if (halfway != original) {
    WriteBytes(path, halfway);
    const auto date = UndoLastRun(path);
    ASSERT_EQ(date.end, UndoEnd::Done) << Why(date.error);
    EXPECT_EQ(date.restored, 0);
    EXPECT_TRUE(SameBytes(original, ReadBytes(path)));
  }
}

// A write that fails may have reached the file in part: its records hold
// their bytes before or after, and the undo puts back whatever did reach it.
TEST_F(UndoTest, ARunStoppedByAnIoErrorIsUndoneExactly) {
  struct Case {
    const char* name;
    test_env::Op op;
    int nth;
    int afterBlocks = 0;  // the failure planned once this many blocks are read
  } cases[] = {
      {"the second block's write", test_env::Op::Write, 2},
      {"the first block's write", test_env::Op::Write, 1},
      {"the sync at close", test_env::Op::Sync, 1},
#ifdef __linux__
      // The first block's write-back, which the second block's write waits for.
      {"the first block's write-back", test_env::Op::WriteBack, 2},
#endif
      // The table's size, looked at before each write (a remote file gone
      // stale, say).
      {"the look before the second block's write", test_env::Op::Look, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = People(dir / "T.DBF");
    const std::string original = ReadBytes(path);
    test_env::TestEnv env;
    if (c.afterBlocks > 0) {
      const size_t blockBytes = static_cast<size_t>(kBlockRecords) *
                                dbf_writer::RecordLength(dbf_test::DirectoryDesign());
      env.AfterBlockRead(blockBytes, c.afterBlocks, [&env, c] { env.FailCall(c.op, c.nth, EIO); });
    } else {
      env.FailCall(c.op, c.nth, EIO);
    }
    const auto run = Walk(path, "0", "7", false, &env);
    ASSERT_EQ(run.end, WalkEnd::Failed);
    EXPECT_EQ(env.Failures(c.op), 1);
    const auto undo = UndoLastRun(path);
    ASSERT_EQ(undo.end, UndoEnd::Done) << Why(undo.error);
    EXPECT_TRUE(SameBytes(original, ReadBytes(path)));
    fs::remove(path);
  }
}

TEST_F(UndoTest, ARunWhoseJournalCannotBeMadeIsRefusedUntouched) {
  const fs::path path = People(dir / "T.DBF");
  ASSERT_EQ(Walk(path, "4", "5").end, WalkEnd::Completed);
  const std::string before = ReadBytes(path);
  test_env::TestEnv env;
  env.FailCall(test_env::Op::JournalWrite, 1, ENOSPC);
  const auto run = Walk(path, "0", "7", false, &env);
  EXPECT_EQ(run.end, WalkEnd::Refused);
  EXPECT_EQ(Why(run.error),
            "Le journal d'annulation ne peut pas être créé : le disque est plein. Sans lui, la transformation ne "
            "pourrait pas être annulée : la table n'a pas été modifiée.");
  EXPECT_TRUE(SameBytes(before, ReadBytes(path)));
  // The previous run's journal is still there, and still true.
  const auto undo = UndoLastRun(path);
  EXPECT_EQ(undo.end, UndoEnd::Done) << Why(undo.error);
}

// The end of a run says how it went; the undo does not rest on it.
TEST_F(UndoTest, ARunWhoseEndCannotBeJournaledIsStillUndone) {
  const fs::path path = People(dir / "T.DBF");
  const std::string original = ReadBytes(path);
  // Creation, the start's write, the plan's write and sync, then the end's
  // write and sync: the last fails.
  test_env::TestEnv env;
  env.FailCall(test_env::Op::JournalWrite, 6, EIO);
  const auto run = Walk(path, "0", "7", false, &env);
  ASSERT_EQ(run.end, WalkEnd::Completed) << Why(run.error);
  EXPECT_EQ(env.Failures(test_env::Op::JournalWrite), 1) << "the run never reached the failure planned";
  EXPECT_EQ(env.Calls(test_env::Op::JournalWrite), 6) << "the failure planned was not the journal's last call";
  EXPECT_FALSE(run.journalError);
  const auto undo = UndoLastRun(path);
  ASSERT_EQ(undo.end, UndoEnd::Done) << Why(undo.error);
  EXPECT_TRUE(SameBytes(original, ReadBytes(path)));
}

// The journals' folder failing a run: each failure is said, the table is
// not written unless its journal is durable, and the jobs before it are
// still undone.
TEST_F(UndoTest, AJournalsFolderThatFailsARunLosesNothing) {
  struct Case {
    const char* name;
    size_t runsBefore;  // jobs journaled before the failing run
    test_env::Op op;
    int nth;
    int error;
    WalkEnd end;
    std::string message;  // the run's error, whole; empty: none
  } cases[] = {
      {"the journals' folder cannot be made", 0, test_env::Op::MakeFolder, 1, EACCES, WalkEnd::Refused,
       "Le dossier des journaux ne peut pas être créé : accès refusé. Sans lui, la transformation ne pourrait pas "
       "être annulée : la table n'a pas été modifiée."},
      {"the folder's sync when the journal is put in place", 1, test_env::Op::FolderSync, 1, EIO, WalkEnd::Refused,
       "L'enregistrement sur disque du dossier des journaux a échoué : erreur d'entrée-sortie sur le support. Sans "
       "lui, la transformation ne pourrait pas être annulée : la table n'a pas été modifiée."},
      // The second listing, after the one for what a killed run left: a job
      // numbered without seeing the others would take an older one's place.
      {"the listing of the table's jobs", 2, test_env::Op::List, 2, EIO, WalkEnd::Refused,
       "Le dossier des journaux ne peut pas être lu : erreur d'entrée-sortie sur le support. Sans lui, la "
       "transformation ne pourrait pas être annulée : la table n'a pas été modifiée."},
      // Past the bound the oldest job cannot go: it stays, one job more.
      {"the oldest job's removal", dbf::kKeptJobs, test_env::Op::Remove, 1, EIO, WalkEnd::Completed, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(state.Journals());
    const fs::path path = People(dir / "T.DBF");
    std::vector<std::string> states{ReadBytes(path)};
    for (size_t i = 0; i < c.runsBefore; ++i) {
      const std::string digits[] = {"4", "5"};
      ASSERT_EQ(Walk(path, digits[i % 2], digits[(i + 1) % 2]).end, WalkEnd::Completed);
      states.push_back(ReadBytes(path));
    }
    test_env::TestEnv env;
    env.FailCall(c.op, c.nth, c.error);
    const auto run = Walk(path, "0", "7", false, &env);
    EXPECT_EQ(env.Failures(c.op), 1) << "the run never reached the failure planned";
    EXPECT_EQ(run.end, c.end) << Why(run.error);
    EXPECT_EQ(Why(run.error), c.message);
    if (run.end == WalkEnd::Completed) states.push_back(ReadBytes(path));
    EXPECT_TRUE(SameBytes(states.back(), ReadBytes(path)));
    // Every job journaled is undone in turn, down to the table as it was.
    const size_t jobs = states.size() - 1;
    EXPECT_EQ(dbf::JobNumbers(dbf::SystemEnv(), dbf::TableJournalFolder(dbf::SystemEnv(), path, false).value())->size(),
              jobs);
    for (size_t left = jobs; left-- > 0;) {
      const auto undo = UndoLastRun(path);
      ASSERT_EQ(undo.end, UndoEnd::Done) << Why(undo.error);
      EXPECT_TRUE(SameBytes(states[left], ReadBytes(path))) << "after undoing job " << left + 1;
    }
    EXPECT_EQ(UndoLastRun(path).end, UndoEnd::NothingToUndo);
    fs::remove(path);
  }
}

// The journal of a small table is read once, by its scan: the check and
// the put-back take its entries from the bytes the scan checked.
TEST_F(UndoTest, TheJournalOfASmallTableIsReadOnce) {
  const fs::path path = People(dir / "T.DBF");
  const std::string original = ReadBytes(path);
  ASSERT_EQ(Walk(path).end, WalkEnd::Completed);
  test_env::TestEnv env;
  const auto undo = UndoLastRun(path, std::nullopt, env);
  ASSERT_EQ(undo.end, UndoEnd::Done) << Why(undo.error);
  EXPECT_TRUE(SameBytes(original, ReadBytes(path)));
  EXPECT_EQ(env.Calls(test_env::Op::JournalRead), 2) << "its open and one read";
}

// An undo whose journal cannot be read is refused with nothing written, and
// undoing again finishes it; one whose journal cannot be removed is done and
// says the journal is left. The journal is larger than its scan reads at
// once, so that the check and the put-back read it again.
TEST_F(UndoTest, AJournalThatFailsAnUndoIsSaidAndUndoingAgainFinishes) {
  const fs::path path = dbf_test::WriteTable(dir / "T.DBF", dbf_test::DistinctNumbersDesign(),
                                             dbf_test::DistinctNumbers(6000));
  const std::string original = ReadBytes(path);
  dbf::PrefixWalkRequest request{path, "TEL"};
  request.prefixes = dbf::PrefixChange{"0", "33"};
  const auto run = [&] { return RunPrefixWalk(request, {}); };
  ASSERT_EQ(run().end, WalkEnd::Completed);
  const std::string changed = ReadBytes(path);
  ASSERT_GT(fs::file_size(Newest(path)), dbf::kJournalReadAhead);
  // The journal's reads of the checks alone: the put-back reads after them.
  test_env::TestEnv checks;
  ASSERT_EQ(dbf::CheckLastRun(path, checks).end, UndoEnd::Done);
  const int checkReads = checks.Calls(test_env::Op::JournalRead);
  const std::string journal = Newest(path).filename().string();
  struct Case {
    const char* name;
    test_env::Op op;
    int nth;
    UndoEnd end;
    std::string message;  // the undo's error, or the journal left's
  } cases[] = {
      {"the listing of the table's jobs", test_env::Op::List, 1, UndoEnd::Refused,
       "Le dossier des journaux ne peut pas être lu : erreur d'entrée-sortie sur le support."},
      {"the journal's open", test_env::Op::JournalRead, 1, UndoEnd::Refused,
       "Le journal « " + journal + " » ne peut pas être lu : erreur d'entrée-sortie sur le support."},
      {"a read of the put-back", test_env::Op::JournalRead, checkReads + 1, UndoEnd::Refused,
       "Le journal ne peut pas être lu : erreur d'entrée-sortie sur le support."},
      {"the journal's removal", test_env::Op::Remove, 1, UndoEnd::Done,
       "Le journal de la transformation annulée n'a pas pu être supprimé : Le journal ne peut pas être supprimé : "
       "erreur d'entrée-sortie sur le support."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_env::TestEnv env;
    env.FailCall(c.op, c.nth, EIO);
    const auto undo = UndoLastRun(path, std::nullopt, env);
    EXPECT_EQ(env.Failures(c.op), 1) << "the undo never reached the failure planned";
    EXPECT_EQ(undo.end, c.end) << Why(undo.error);
    EXPECT_EQ(Why(undo.end == UndoEnd::Done ? undo.journalLeft : undo.error), c.message);
    if (undo.end == UndoEnd::Done) {
      EXPECT_TRUE(SameBytes(original, ReadBytes(path)));
    } else {
      EXPECT_TRUE(SameBytes(changed, ReadBytes(path)));
      const auto again = UndoLastRun(path);
      ASSERT_EQ(again.end, UndoEnd::Done) << Why(again.error);
      EXPECT_TRUE(SameBytes(original, ReadBytes(path)));
    }
    // The table back to the run's end for the next case.
    ASSERT_EQ(run().end, WalkEnd::Completed);
  }
}

#ifndef _WIN32
// A journal whose reads the system keeps interrupting (EINTR every time) is
// given up after as many tries as the table's file gets, and the undo
// refused with the table untouched, rather than tried for ever.
TEST_F(UndoTest, AJournalWhoseReadsTheSystemKeepsInterruptingIsGivenUp) {
  const fs::path path = People(dir / "T.DBF");
  ASSERT_EQ(Walk(path).end, WalkEnd::Completed);
  const std::string changed = ReadBytes(path);
  test_env::TestEnv env;
  env.FailFrom(test_env::Op::JournalRead, 2, EINTR);  // every read after the journal's open
  const auto undo = UndoLastRun(path, std::nullopt, env);
  EXPECT_EQ(undo.end, UndoEnd::Refused);
  EXPECT_EQ(Why(undo.error), "Le journal ne peut pas être lu : le système a interrompu l'opération 64 fois de suite.");
  EXPECT_EQ(env.Failures(test_env::Op::JournalRead), 65);
  EXPECT_TRUE(SameBytes(changed, ReadBytes(path)));
}
#endif

// The journals of earlier versions (one file per table, its last run) are
// read and undone as before.
TEST_F(UndoTest, AnEarlierVersionsJournalIsUndone) {
  const fs::path path = People(dir / "T.DBF");
  const std::string original = ReadBytes(path);
  ASSERT_EQ(Walk(path).end, WalkEnd::Completed);
  const std::string changed = ReadBytes(path);
  // The run's journal as an earlier version wrote it.
  const fs::path v2 = Newest(path);
  auto identity = dbf::IdentityOf(dbf::SystemEnv(), path);
  ASSERT_TRUE(identity);
  dbf::journal::RunDescription run;
  run.tablePath = dbf::PathBytes(dbf::JournalKey(path));
  run.identity = *identity;
  run.recordCount = kPeople;
  run.fieldName = "TEL";
  run.fieldOffset = 1 + 25 + 20;
  run.fieldWidth = 10;
  std::copy(original.begin() + 1, original.begin() + 4, run.dateBefore.begin());
  std::string bytes = dbf::journal::EncodeStart(run);
  dbf::journal::ChangeEncoder encoder;
  for (int64_t record = 1; record <= kPeople; record += 2) encoder.Add({record, '0', '7', false}, bytes);
  dbf::journal::DateBytes after{};
  std::copy(changed.begin() + 1, changed.begin() + 4, after.begin());
  encoder.End(after, bytes);
  bytes[dbf::journal::kStateOffset] = dbf::journal::kEnded;
  fs::remove(v2);
  auto legacy = dbf::LegacyJournalPath(dbf::SystemEnv(), path);
  ASSERT_TRUE(legacy);
  WriteBytes(*legacy, bytes);
  fs::permissions(*legacy, fs::perms::owner_read | fs::perms::owner_write);

  EXPECT_EQ(Newest(path), *legacy);
  const auto undo = UndoLastRun(path);
  ASSERT_EQ(undo.end, UndoEnd::Done) << Why(undo.error);
  EXPECT_EQ(undo.restored, kPeople / 2);
  EXPECT_TRUE(SameBytes(original, ReadBytes(path)));
  EXPECT_FALSE(fs::exists(*legacy));
}

TEST_F(UndoTest, TheJournalsFolderComesFromTheUsersStateFolder) {
  const std::optional<std::string> saved = dbf_test::Variable(dbf_test::kStateVariable);
#ifdef _WIN32
  dbf_test::SetVariable("LOCALAPPDATA", (dir.Path() / "Local").string());
  EXPECT_EQ(*dbf::JournalFolder(dbf::SystemEnv()), dir.Path() / "Local" / "Korvane");
#else
  const std::optional<std::string> home = dbf_test::Variable("HOME");
  dbf_test::SetVariable("HOME", dir.Path().string());
  for (const std::optional<std::string>& xdg : {std::optional<std::string>(), std::optional<std::string>("relatif")}) {
    dbf_test::SetVariable("XDG_STATE_HOME", xdg);
    auto folder = dbf::JournalFolder(dbf::SystemEnv());
    ASSERT_TRUE(folder) << folder.error().message;
    EXPECT_EQ(*folder, dir.Path() / ".local" / "state" / "korvane");
  }
  // A state folder that cannot be made refuses the run before its first write.
  WriteBytes(dir / "fichier", "x");
  dbf_test::SetVariable("XDG_STATE_HOME", (dir / "fichier").string());
  const fs::path path = People(dir / "T.DBF");
  const std::string before = ReadBytes(path);
  const auto run = Walk(path);
  EXPECT_EQ(run.end, WalkEnd::Refused);
  EXPECT_TRUE(SameBytes(before, ReadBytes(path)));
  dbf_test::SetVariable("HOME", home);
#endif
  dbf_test::SetVariable(dbf_test::kStateVariable, saved);
}

}  // namespace
