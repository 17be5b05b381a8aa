// A run and its undo on real tables: the journal the run leaves, the table
// given back byte for byte, and every check that refuses an undo.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "dbf/journal.h"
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
    return dbf_writer::HeaderLength(design) + static_cast<size_t>(record - 1) * dbf_writer::RecordLength(design) +
           1 + 25 + 20;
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
    records.push_back({{"N" + std::to_string(i), (i % 3 ? "0" : "4") + std::string(c.telWidth - 1, '5'), "x"},
                       i % 4 == 1});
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

TEST_F(UndoTest, TheJournalIsPrivateAndASecondUndoFindsNothingToUndo) {
  const fs::path path = People(dir / "ANNUAIRE.DBF");
  ASSERT_EQ(Walk(path).end, WalkEnd::Completed);
  auto journal = dbf::JournalPathFor(path);
  ASSERT_TRUE(journal) << journal.error().message;
  EXPECT_EQ(journal->parent_path(), state.Journals());
  ASSERT_TRUE(fs::exists(*journal));
#ifndef _WIN32
  struct stat seen {};
  ASSERT_EQ(::stat(journal->c_str(), &seen), 0);
  EXPECT_EQ(seen.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(state.Journals().c_str(), &seen), 0);
  EXPECT_EQ(seen.st_mode & 0777, 0700u);
#endif
  // The last run only: a few bytes a changed record, no value of the table.
  const std::string bytes = ReadBytes(*journal);
  EXPECT_LT(bytes.size(), 200u + kPeople / 2);
  EXPECT_EQ(bytes.find("NOM1"), std::string::npos);
  EXPECT_EQ(bytes.find("0145678912"), std::string::npos);

  auto last = dbf::FindLastRun(path);
  ASSERT_TRUE(last && *last);
  EXPECT_EQ((*last)->changed, kPeople / 2);
  EXPECT_EQ((*last)->field, "TEL");
  EXPECT_TRUE((*last)->ended);

  ASSERT_EQ(UndoLastRun(path).end, UndoEnd::Done);
  EXPECT_FALSE(fs::exists(*journal));
  const std::string undone = ReadBytes(path);
  const auto again = UndoLastRun(path);
  EXPECT_EQ(again.end, UndoEnd::NothingToUndo);
  EXPECT_EQ(Why(again.error), "Il n'y a rien à annuler : aucune transformation de cette table n'est enregistrée.");
  EXPECT_TRUE(SameBytes(undone, ReadBytes(path)));
  EXPECT_EQ(*dbf::FindLastRun(path), std::nullopt);
}

TEST_F(UndoTest, OnlyTheLastRunIsKeptAndARunThatWritesNothingLeavesIt) {
  const fs::path path = People(dir / "T.DBF");
  const std::string original = ReadBytes(path);
  ASSERT_EQ(Walk(path, "0", "7").end, WalkEnd::Completed);
  const std::string afterFirst = ReadBytes(path);
  ASSERT_EQ(Walk(path, "4", "5").end, WalkEnd::Completed);
  // Neither a simulation nor a run that matches nothing replaces the journal.
  ASSERT_EQ(Walk(path, "4", "9", true).end, WalkEnd::Completed);
  ASSERT_EQ(Walk(path, "X", "9").end, WalkEnd::Completed);
  ASSERT_EQ(UndoLastRun(path).end, UndoEnd::Done);
  EXPECT_TRUE(SameBytes(afterFirst, ReadBytes(path)));
  EXPECT_EQ(UndoLastRun(path).end, UndoEnd::NothingToUndo);
  EXPECT_FALSE(ReadBytes(path) == original);
}

TEST_F(UndoTest, ASimulationWritesNoJournal) {
  const fs::path path = People(dir / "T.DBF");
  ASSERT_EQ(Walk(path, "0", "7", true).end, WalkEnd::Completed);
  EXPECT_FALSE(fs::exists(*dbf::JournalPathFor(path)));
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
  EXPECT_NE(*dbf::JournalPathFor(first), *dbf::JournalPathFor(second));
  // Named another way, a table finds its own journal.
  EXPECT_EQ(*dbf::JournalPathFor(first), *dbf::JournalPathFor(dir / "b" / ".." / "a" / "ANNUAIRE.DBF"));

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
       "L'enregistrement n° " + std::to_string(kChangedRecord) + " a été modifié depuis la dernière transformation : le premier caractère du champ "
       "« TEL » est « 3 » au lieu de « 7 »."},
      {"the size",
       [](const fs::path& path) { WriteBytes(path, ReadBytes(path) + "x"); },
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
    EXPECT_TRUE(fs::exists(*dbf::JournalPathFor(path)));
    fs::remove(path);
  }
}

TEST_F(UndoTest, ATableThatCannotBeOpenedOrHasNoJournalIsNotUndone) {
  const fs::path never = People(dir / "JAMAIS.DBF");
  const std::string bytes = ReadBytes(never);
  const auto none = UndoLastRun(never);
  EXPECT_EQ(none.end, UndoEnd::NothingToUndo);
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

TEST_F(UndoTest, AnInterruptedRunIsUndoneExactly) {
  const fs::path path = People(dir / "T.DBF");
  const std::string original = ReadBytes(path);
  dbf::PrefixWalkHooks hooks;
  // Stopped inside the second block: the first block was written, part of
  // the second is written at the stop. Every other person's TEL begins with 0.
  constexpr int64_t kStop = kBlockRecords + 2;
  hooks.afterRecord = [](int64_t visited) { return visited < kStop; };
  const auto run = RunPrefixWalk(InSmallBlocks({path, "TEL", false, {"0", "7"}}), hooks);
  ASSERT_EQ(run.end, WalkEnd::Interrupted);
  ASSERT_EQ(run.visited, kStop);
  const auto undo = UndoLastRun(path);
  ASSERT_EQ(undo.end, UndoEnd::Done) << Why(undo.error);
  EXPECT_EQ(undo.restored, (kStop + 1) / 2);
  EXPECT_TRUE(SameBytes(original, ReadBytes(path)));
}

// A write that fails may have reached the file in part: its records are
// journaled as either, and the undo puts back whatever did reach it.
TEST_F(UndoTest, ARunStoppedByAnIoErrorIsUndoneExactly) {
  struct Case {
    const char* name;
    test_env::Op op;
    int nth;
  } cases[] = {
      {"the second block's write", test_env::Op::Write, 2},
      {"the first block's write", test_env::Op::Write, 1},
      {"the sync at close", test_env::Op::Sync, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = People(dir / "T.DBF");
    const std::string original = ReadBytes(path);
    test_env::TestEnv env;
    env.FailCall(c.op, c.nth, EIO);
    const auto run = Walk(path, "0", "7", false, &env);
    ASSERT_EQ(run.end, WalkEnd::Failed);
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
            "pourrait pas être annulée.");
  EXPECT_TRUE(SameBytes(before, ReadBytes(path)));
  // The previous run's journal is still there, and still true.
  const auto undo = UndoLastRun(path);
  EXPECT_EQ(undo.end, UndoEnd::Done) << Why(undo.error);
}

TEST_F(UndoTest, AJournalThatCannotBeEndedIsSaidAndTheRunIsNotUndone) {
  const fs::path path = People(dir / "T.DBF");
  // Creation, the start, then the end's three operations: the sync fails.
  test_env::TestEnv env;
  env.FailCall(test_env::Op::JournalWrite, 5, EIO);
  const auto run = Walk(path, "0", "7", false, &env);
  ASSERT_EQ(run.end, WalkEnd::Completed) << Why(run.error);
  ASSERT_TRUE(run.journalError);
  EXPECT_EQ(run.journalError->message,
            "L'enregistrement sur disque du journal d'annulation a échoué : erreur d'entrée-sortie sur le support.");
  // Its end was written but not made durable: the journal never says it ended.
  const std::string table = ReadBytes(path);
  EXPECT_EQ(UndoLastRun(path).end, UndoEnd::Refused);
  EXPECT_TRUE(SameBytes(table, ReadBytes(path)));
}

// A run killed before its end (here: its journal as the kill leaves it,
// its end never written) is not undone in part.
TEST_F(UndoTest, AnUnfinishedJournalIsSaidAndNothingIsUndone) {
  const fs::path path = People(dir / "T.DBF");
  ASSERT_EQ(Walk(path).end, WalkEnd::Completed);
  const fs::path journal = *dbf::JournalPathFor(path);
  std::string bytes = ReadBytes(journal);
  bytes[dbf::journal::kStateOffset] = dbf::journal::kRunning;
  // The changes follow the run's description; the kill cut them in the middle.
  size_t changes = dbf::journal::kDescriptionOffset;
  for (size_t i = 0; i < 4; ++i)
    changes += static_cast<size_t>(static_cast<uint8_t>(bytes[dbf::journal::kHeadLengthOffset + i])) << (8 * i);
  ASSERT_LT(changes, bytes.size());
  WriteBytes(journal, bytes.substr(0, changes + (bytes.size() - changes) / 2));
  const std::string table = ReadBytes(path);

  auto last = dbf::FindLastRun(path);
  ASSERT_TRUE(last && *last);
  EXPECT_FALSE((*last)->ended);
  const auto undo = UndoLastRun(path);
  EXPECT_EQ(undo.end, UndoEnd::Refused);
  EXPECT_EQ(Why(undo.error),
            "La dernière transformation de cette table ne s'est pas terminée normalement (programme tué, panne) : "
            "son journal peut manquer des derniers enregistrements écrits, elle ne peut donc pas être annulée. "
            "Relancer la même transformation la termine.");
  EXPECT_TRUE(SameBytes(table, ReadBytes(path)));
}

TEST_F(UndoTest, TheJournalsFolderComesFromTheUsersStateFolder) {
  const std::optional<std::string> saved = dbf_test::Variable(dbf_test::kStateVariable);
#ifdef _WIN32
  dbf_test::SetVariable("LOCALAPPDATA", (dir.Path() / "Local").string());
  EXPECT_EQ(*dbf::JournalFolder(), dir.Path() / "Local" / "Korvane");
#else
  const std::optional<std::string> home = dbf_test::Variable("HOME");
  dbf_test::SetVariable("HOME", dir.Path().string());
  for (const std::optional<std::string>& xdg : {std::optional<std::string>(), std::optional<std::string>("relatif")}) {
    dbf_test::SetVariable("XDG_STATE_HOME", xdg);
    auto folder = dbf::JournalFolder();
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
