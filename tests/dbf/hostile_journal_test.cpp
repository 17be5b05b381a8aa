// Journals that were not written by a run of this table, or not only: each
// is refused with its reason before a byte of the table is written, or (a
// damaged end block, which the undo does not rest on) undone exactly. Never
// an undo that reports success over a table it left other than it was.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "dbf/journal.h"
#include "dbf/journal_store.h"
#include "dbf/prefix_walk.h"
#include "dbf/undo.h"
#include "tests/dbf/fixtures.h"
#include "tests/dbf/sparse_file.h"
#include "tests/dbf/state_folder.h"
#include "tests/support/scratch_dir.h"
#include "tools/test_env.h"

namespace {

namespace fs = std::filesystem;
using dbf::UndoEnd;
using dbf::UndoLastRun;
using dbf::WalkEnd;
using test_support::ReadBytes;
using test_support::ScratchDir;
using test_support::WriteBytes;

constexpr int kPeople = 14;

// A block of a journal's bytes: where it begins and ends, and its type.
struct Block {
  size_t at, end;
  char type;
};

// The blocks of `bytes`, a journal, from its magic on, as their frames say.
std::vector<Block> BlocksOf(const std::string& bytes) {
  std::vector<Block> blocks;
  for (size_t at = dbf::journal::kMagic2.size(); at + dbf::journal::kBlockFrame <= bytes.size();) {
    size_t length = 0;
    for (size_t i = 0; i < 4; ++i) length |= size_t{static_cast<unsigned char>(bytes[at + 1 + i])} << (8 * i);
    blocks.push_back({at, at + length + dbf::journal::kBlockFrame, bytes[at]});
    at = blocks.back().end;
  }
  return blocks;
}

// Runs `table` as the window does, its digits read for every record: `first`
// before record `at`, `then` from there on, in reads of `blockRecords`
// records of `design`. Digits that change after the first write void the
// plan from there. The run's journal, or nothing when the run failed.
std::optional<fs::path> RunChangingDigitsAt(const fs::path& table, const dbf_writer::TableDesign& design, int64_t at,
                                            dbf::PrefixDigits first, dbf::PrefixDigits then, size_t blockRecords) {
  int64_t record = 0;
  dbf::PrefixWalkHooks hooks;
  hooks.digits = [&] { return ++record < at ? first : then; };
  dbf::PrefixWalkRequest request{table, "TEL", false, {}};
  request.blockBytes = blockRecords * dbf_writer::RecordLength(design);
  if (dbf::RunPrefixWalk(request, hooks).end != WalkEnd::Completed) return std::nullopt;
  auto newest = dbf::NewestJournalPath(table);
  if (!newest || !*newest) return std::nullopt;
  return **newest;
}

class HostileJournalTest : public ::testing::Test {
 protected:
  // A table of people, run 0 -> 7 once (in blocks of 5 records): its
  // original bytes, and its journal.
  void SetUp() override {
    path = dbf_test::WriteTable(dir / "T.DBF", dbf_test::DirectoryDesign(), dbf_test::ManyPeople(kPeople));
    original = ReadBytes(path);
    dbf::PrefixWalkRequest request{path, "TEL", false, {"0", "7"}};
    request.blockBytes = 5 * dbf_writer::RecordLength(dbf_test::DirectoryDesign());
    ASSERT_EQ(dbf::RunPrefixWalk(request, {}).end, WalkEnd::Completed);
    run = ReadBytes(path);
    auto newest = dbf::NewestJournalPath(path);
    ASSERT_TRUE(newest && *newest);
    journal = **newest;
    journalBytes = ReadBytes(journal);
  }

  // The table run again from its original bytes, its digits changed at
  // record 8 (after the first write): the plan voided from there, and the
  // changes of the records after told one by one after its seal. `run`,
  // `journal` and `journalBytes` are then this run's.
  void RunWithChangesToldAfterThePlan() {
    WriteBytes(path, original);
    fs::remove_all(journal.parent_path());
    const auto told = RunChangingDigitsAt(path, dbf_test::DirectoryDesign(), 8, {"0", "7"}, {"4", "5"}, 5);
    ASSERT_TRUE(told);
    run = ReadBytes(path);
    journal = *told;
    journalBytes = ReadBytes(journal);
  }

  // Undoes and expects a refusal that names `reason`, the table untouched.
  void ExpectRefused(const std::string& reason) {
    const std::string before = ReadBytes(path);
    const auto undo = UndoLastRun(path);
    EXPECT_EQ(undo.end, UndoEnd::Refused);
    ASSERT_TRUE(undo.error);
    EXPECT_NE(undo.error->message.find(reason), std::string::npos) << undo.error->message;
    EXPECT_TRUE(ReadBytes(path) == before) << "the table was written";
  }

  dbf_test::ScopedStateFolder state;
  ScratchDir dir;
  fs::path path;
  std::string original;
  std::string run;
  fs::path journal;
  std::string journalBytes;
};

// Every byte of the journal flipped in turn: refused untouched, or undone to
// the original; never a success over anything else.
TEST_F(HostileJournalTest, AnyFlippedByteIsRefusedOrHarmless) {
  int refused = 0, undone = 0;
  for (size_t at = 0; at < journalBytes.size(); ++at) {
    for (const unsigned char flip : {0x01, 0x80}) {
      SCOPED_TRACE("byte " + std::to_string(at) + " ^ " + std::to_string(flip));
      std::string bytes = journalBytes;
      bytes[at] = static_cast<char>(bytes[at] ^ flip);
      WriteBytes(journal, bytes);
      fs::permissions(journal, fs::perms::owner_read | fs::perms::owner_write);
      WriteBytes(path, run);
      const auto undo = UndoLastRun(path);
      if (undo.end == UndoEnd::Done) {
        ++undone;
        ASSERT_TRUE(ReadBytes(path) == original) << "a success over a table left other than it was";
      } else {
        ++refused;
        ASSERT_EQ(undo.end, UndoEnd::Refused) << (undo.error ? undo.error->message : "");
        ASSERT_TRUE(undo.error && !undo.error->message.empty());
        ASSERT_TRUE(ReadBytes(path) == run) << undo.error->message;
      }
    }
  }
  // Only the end block, the journal's last, may be damaged harmlessly.
  EXPECT_GT(refused, undone);
  EXPECT_LE(undone, 2 * static_cast<int>(dbf::journal::kBlockFrame + 21));
}

// The same with changes told one by one after the plan: digits that changed
// during the run, after its first write, void the plan from there, and the
// changes of the records after follow the plan's seal. A block there whose
// length is damaged must not pass for a write cut short by a crash, or the
// changes after it would be forgotten by an undo that says it succeeded.
TEST_F(HostileJournalTest, AnyFlippedByteOfChangesToldAfterThePlanIsRefusedOrHarmless) {
  ASSERT_NO_FATAL_FAILURE(RunWithChangesToldAfterThePlan());
  const std::string& told = run;
  const std::string& toldJournal = journalBytes;
  for (size_t at = 0; at < toldJournal.size(); ++at) {
    for (const unsigned char flip : {0x01, 0x80}) {
      SCOPED_TRACE("byte " + std::to_string(at) + " ^ " + std::to_string(flip));
      std::string bytes = toldJournal;
      bytes[at] = static_cast<char>(bytes[at] ^ flip);
      WriteBytes(journal, bytes);
      fs::permissions(journal, fs::perms::owner_read | fs::perms::owner_write);
      WriteBytes(path, told);
      const auto undo = UndoLastRun(path);
      if (undo.end == UndoEnd::Done) {
        ASSERT_TRUE(ReadBytes(path) == original) << "a success over a table left other than it was";
      } else {
        ASSERT_EQ(undo.end, UndoEnd::Refused) << (undo.error ? undo.error->message : "");
        ASSERT_TRUE(ReadBytes(path) == told) << undo.error->message;
      }
    }
  }
}

// A journal larger than its scan reads at once (change blocks, one of them
// across the edge of the first read): a damaged byte anywhere before
// its end block, in a frame, a payload or a check, and a cut inside its
// plan are refused with the table untouched, whichever read of the scan
// meets them; a cut in its end block, all that a crash can cut short after
// the plan's seal, leaves it undone exactly.
TEST_F(HostileJournalTest, AJournalReadInPiecesIsCheckedAcrossThePieces) {
  const fs::path large = dbf_test::WriteTable(dir / "L.DBF", dbf_test::DistinctNumbersDesign(),
                                              dbf_test::DistinctNumbers(9000));
  const std::string before = ReadBytes(large);
  dbf::PrefixWalkRequest request{large, "TEL"};
  request.prefixes = dbf::PrefixChange{"0", "33"};
  ASSERT_EQ(dbf::RunPrefixWalk(request, {}).end, WalkEnd::Completed);
  const std::string after = ReadBytes(large);
  auto newest = dbf::NewestJournalPath(large);
  ASSERT_TRUE(newest && *newest);
  const fs::path largeJournal = **newest;
  const std::string bytes = ReadBytes(largeJournal);
  ASSERT_GT(bytes.size(), 2 * dbf::kJournalReadAhead);
  const std::vector<Block> blocks = BlocksOf(bytes);
  ASSERT_EQ(blocks.back().end, bytes.size());
  ASSERT_EQ(blocks.back().type, dbf::journal::kBlockEnd);
  ASSERT_GE(std::count_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.type == 'C'; }), 3);
  // The change block across the first read's edge, and the one after it.
  const auto across = std::find_if(blocks.begin(), blocks.end(), [](const Block& b) {
    return b.at < dbf::kJournalReadAhead && b.end > dbf::kJournalReadAhead;
  });
  ASSERT_TRUE(across != blocks.end() && across + 1 != blocks.end());
  ASSERT_EQ(across->type, dbf::journal::kBlockChanges);
  const Block& edgeBlock = *across;
  const Block& afterEdge = *(across + 1);

  enum class Expect { Refused, Undone, Either };
  struct Case {
    std::string name;
    std::string journal;
    Expect expect;
  };
  std::vector<Case> cases;
  auto flipped = [&](size_t at) {
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    return damaged;
  };
  const Block& last = blocks.back();
  // A flip in the end block may be harmless: the undo does not rest on it.
  for (const Block& block : blocks) {
    const size_t payload = block.at + 5, check = block.end - 8;
    // payload + 2: a change block's first record, by which its block is sorted.
    for (const size_t at :
         {block.at, block.at + 1, block.at + 4, payload, payload + 2, (payload + check) / 2, check, block.end - 1})
      cases.push_back({std::string(1, block.type) + " block at " + std::to_string(block.at) + ", byte " +
                           std::to_string(at) + " flipped",
                       flipped(at), block.at == blocks.back().at ? Expect::Either : Expect::Refused});
  }
  for (const size_t edge : {dbf::kJournalReadAhead, edgeBlock.end + dbf::kJournalReadAhead})
    for (const size_t at : {edge - 1, edge})
      if (at < last.at) cases.push_back({"byte " + std::to_string(at) + " flipped", flipped(at), Expect::Refused});
  for (const size_t cut : {dbf::kJournalReadAhead, edgeBlock.end, afterEdge.end - 1})
    cases.push_back({"cut at " + std::to_string(cut), bytes.substr(0, cut), Expect::Refused});
  for (const size_t cut : {last.at, last.at + 1, last.end - 1})
    cases.push_back({"cut in the end block, at " + std::to_string(cut), bytes.substr(0, cut), Expect::Undone});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(largeJournal, c.journal);
    fs::permissions(largeJournal, fs::perms::owner_read | fs::perms::owner_write);
    WriteBytes(large, after);
    const auto undo = UndoLastRun(large);
    if (c.expect == Expect::Undone) {
      ASSERT_EQ(undo.end, UndoEnd::Done) << (undo.error ? undo.error->message : "");
    }
    if (undo.end == UndoEnd::Done) {
      EXPECT_NE(c.expect, Expect::Refused);
      EXPECT_TRUE(ReadBytes(large) == before) << "a success over a table left other than it was";
    } else {
      ASSERT_EQ(undo.end, UndoEnd::Refused);
      ASSERT_TRUE(undo.error && !undo.error->message.empty());
      EXPECT_TRUE(ReadBytes(large) == after) << undo.error->message;
    }
  }
}

// A large journal whose plan was voided during the run (its digits changed
// after the first write): the undo's walks stop at the void mark, and a
// damaged plan block past it, which they never read, is refused all the
// same, the table untouched.
TEST_F(HostileJournalTest, ADamagedPlanBlockPastAVoidMarkIsRefused) {
  const fs::path large = dbf_test::WriteTable(dir / "L.DBF", dbf_test::DistinctNumbersDesign(),
                                              dbf_test::DistinctNumbers(60000));
  const auto told = RunChangingDigitsAt(large, dbf_test::DistinctNumbersDesign(), 3000, {"0", "33"}, {"0", "44"}, 100);
  ASSERT_TRUE(told);
  const std::string after = ReadBytes(large);
  const fs::path largeJournal = *told;
  const std::string bytes = ReadBytes(largeJournal);
  ASSERT_GT(bytes.size(), dbf::kJournalReadAhead);
  const std::vector<Block> blocks = BlocksOf(bytes);
  ASSERT_NE(std::find_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.type == 'T'; }), blocks.end());
  // The plan's last change block, the one just before its seal: records far
  // past the void mark.
  const auto seal = std::find_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.type == 'S'; });
  ASSERT_TRUE(seal != blocks.end() && seal != blocks.begin());
  const Block& lastOfPlan = *(seal - 1);
  ASSERT_EQ(lastOfPlan.type, dbf::journal::kBlockChanges);
  for (const size_t at : {lastOfPlan.at + 5, (lastOfPlan.at + lastOfPlan.end) / 2, lastOfPlan.end - 1}) {
    SCOPED_TRACE("byte " + std::to_string(at) + " flipped");
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    WriteBytes(largeJournal, damaged);
    fs::permissions(largeJournal, fs::perms::owner_read | fs::perms::owner_write);
    WriteBytes(large, after);
    const auto undo = UndoLastRun(large);
    ASSERT_EQ(undo.end, UndoEnd::Refused);
    ASSERT_TRUE(undo.error && !undo.error->message.empty());
    EXPECT_TRUE(ReadBytes(large) == after) << undo.error->message;
  }
  WriteBytes(largeJournal, bytes);
  EXPECT_EQ(UndoLastRun(large).end, UndoEnd::Done);
}

#ifndef _WIN32
// A journal whose every check holds but that names a record the table does
// not have, in the changes told after the plan (which no seal counts): the
// undo reads the table's records and no further, and must still see that
// entry, whether the table is checked in one stretch or in several.
TEST_F(HostileJournalTest, AChangeToldForARecordPastTheTablesEndIsRefused) {
  ASSERT_NO_FATAL_FAILURE(RunWithChangesToldAfterThePlan());
  const std::string& told = run;
  const std::string& bytes = journalBytes;

  // The blocks after the seal made again, the first change told with one
  // more entry after its last, each chained to the one before as written.
  const std::vector<Block> blocks = BlocksOf(bytes);
  const auto seal = std::find_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.type == 'S'; });
  ASSERT_NE(seal, blocks.end());
  std::string forged = bytes.substr(0, seal->end);
  uint64_t check = 0;
  for (size_t i = 0; i < 8; ++i) check |= uint64_t{static_cast<unsigned char>(bytes[seal->end - 8 + i])} << (8 * i);
  bool added = false;
  for (auto block = seal + 1; block != blocks.end(); ++block) {
    std::string payload = bytes.substr(block->at + 5, block->end - block->at - dbf::journal::kBlockFrame);
    if (block->type == 'C' && !added) {
      dbf::journal::EntryEncoder encoder;
      dbf::journal::EntryReader entries(payload);
      std::optional<dbf::journal::Entry> last;
      while (auto entry = entries.Next()) {
        encoder.Add(entry->record, entry->offset, entry->before, entry->after);
        last = entry;
      }
      ASSERT_TRUE(last);
      encoder.Add(kPeople + 3, last->offset, last->before, last->after);
      const std::vector<std::string> payloads = encoder.Take();
      ASSERT_EQ(payloads.size(), 1u);
      payload = payloads.front();
      added = true;
    }
    check = dbf::journal::AppendBlock(forged, block->type, payload, check);
  }
  ASSERT_TRUE(added) << "the run told no change after its plan";

  const size_t oneRecord = dbf_writer::RecordLength(dbf_test::DirectoryDesign());  // a table of many blocks
  for (const std::optional<size_t> blockBytes : {std::optional<size_t>(), std::optional(oneRecord)}) {
    SCOPED_TRACE(blockBytes ? "in stretches" : "in one stretch");
    WriteBytes(journal, forged);
    fs::permissions(journal, fs::perms::owner_read | fs::perms::owner_write);
    WriteBytes(path, told);
    const auto undo = UndoLastRun(path, blockBytes);
    EXPECT_EQ(undo.end, UndoEnd::Refused);
    const std::string message = undo.error ? undo.error->message : "";
    EXPECT_NE(message.find("entrée hors de la table"), std::string::npos) << message;
    EXPECT_TRUE(ReadBytes(path) == told) << "the table was written";
  }
}

// A journal written by another program while the undo reads it (on Windows,
// nobody may write a journal open for reading): the undo gives back only
// bytes it checked. A small journal's scan kept them, and the undo is done;
// a larger one's blocks are read again, and checked again, by the check
// before the first write: refused, the table untouched.
TEST_F(HostileJournalTest, AJournalChangedWhileTheUndoReadsItIsNeverBelievedUnchecked) {
  const fs::path large = dbf_test::WriteTable(dir / "L.DBF", dbf_test::DistinctNumbersDesign(),
                                              dbf_test::DistinctNumbers(9000));
  dbf::PrefixWalkRequest request{large, "TEL"};
  request.prefixes = dbf::PrefixChange{"0", "33"};
  const std::string largeBefore = ReadBytes(large);
  ASSERT_EQ(dbf::RunPrefixWalk(request, {}).end, WalkEnd::Completed);
  struct Case {
    const char* name;
    fs::path table;
    std::string before;
    size_t recordsBytes;  // under a block: the pass before the first write reads them at once
    bool undone;
  } cases[] = {
      {"a small journal", path, original, kPeople * dbf_writer::RecordLength(dbf_test::DirectoryDesign()), true},
      {"a large journal", large, largeBefore, 9000 * dbf_writer::RecordLength(dbf_test::DistinctNumbersDesign()),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto newest = dbf::NewestJournalPath(c.table);
    ASSERT_TRUE(newest && *newest);
    const fs::path journalPath = **newest;
    const std::string journalBefore = ReadBytes(journalPath);
    // A byte of the first change block's payload, flipped in place once the
    // table's records are read: after the scan, before the check.
    const std::vector<Block> blocks = BlocksOf(journalBefore);
    const auto first = std::find_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.type == 'C'; });
    ASSERT_NE(first, blocks.end());
    const size_t changes = first->at;
    bool written = false;
    test_env::TestEnv env;
    env.AfterBlockRead(c.recordsBytes, 1, [&] {
      std::fstream file(journalPath, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(static_cast<std::streamoff>(changes + 7));
      file.put(static_cast<char>(journalBefore[changes + 7] ^ 0x01));
      written = file.good();
    });
    const std::string changed = ReadBytes(c.table);
    const auto undo = UndoLastRun(c.table, std::nullopt, env);
    ASSERT_TRUE(written) << "the journal was not changed during the undo";
    if (c.undone) {
      ASSERT_EQ(undo.end, UndoEnd::Done) << (undo.error ? undo.error->message : "");
      EXPECT_TRUE(ReadBytes(c.table) == c.before);
    } else {
      ASSERT_EQ(undo.end, UndoEnd::Refused);
      ASSERT_TRUE(undo.error);
      EXPECT_NE(undo.error->message.find("changé pendant sa lecture"), std::string::npos) << undo.error->message;
      EXPECT_TRUE(ReadBytes(c.table) == changed);
    }
  }
}
#endif

// What the journal's name holds is refused at once when it is not a file the
// user wrote: the undo neither hangs on a FIFO nor reads a huge file whole.
TEST_F(HostileJournalTest, WhatIsNoRegularFileOrTooLargeIsRefusedAtOnce) {
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string reason;
  } cases[] = {
#ifndef _WIN32
      {"a FIFO", [this] { ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0); }, "c'est un tube"},
      {"a symbolic link", [this] { fs::create_symlink(dir / "ailleurs", journal); }, "lien symbolique"},
#endif
      {"a directory", [this] { fs::create_directory(journal); }, "c'est un dossier"},
      {"a sparse file of 4 GiB",
       [this] {
         ASSERT_EQ(dbf_test::MakeSparseFile(journal, uint64_t{4} << 30, {{0, journalBytes}}),
                   dbf_test::SparseFileMade::Made);
         fs::permissions(journal, fs::perms::owner_read | fs::perms::owner_write);
       },
       "est plus grand (4294967296 octets) que tout ce qu'une transformation de cette table peut écrire"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(journal);
    c.make();
    ExpectRefused(c.reason);
    fs::remove(journal);
  }
}

// A journal put in this table's folder but written for another table (its
// name cannot collide: the folder is named by the SHA-256 of the path).
TEST_F(HostileJournalTest, AnotherTablesJournalIsRefused) {
  const fs::path other = dbf_test::WriteTable(dir / "AUTRE.DBF", dbf_test::DirectoryDesign(),
                                              dbf_test::ManyPeople(kPeople));
  ASSERT_EQ(dbf::RunPrefixWalk({other, "TEL", false, {"0", "7"}}, {}).end, WalkEnd::Completed);
  auto theirs = dbf::NewestJournalPath(other);
  ASSERT_TRUE(theirs && *theirs);
  EXPECT_NE((*theirs)->parent_path(), journal.parent_path());
  // Removed first: the Windows library's copy does not overwrite.
  fs::remove(journal);
  fs::copy_file(**theirs, journal);
  ExpectRefused("décrit une autre table");
}

// A new file in the table's place, however much it looks like the table:
// the same size, maybe the inode the old one freed.
TEST_F(HostileJournalTest, ANewFileInTheTablesPlaceIsRefused) {
  fs::remove(path);
  std::vector<dbf_writer::Record> others = dbf_test::ManyPeople(kPeople);
  for (dbf_writer::Record& record : others) {
    record.values[1] = "Paul";
    if (record.values[2][0] == '0') record.values[2][0] = '7';
  }
  dbf_test::WriteTable(path, dbf_test::DirectoryDesign(), others);
  std::string bytes = ReadBytes(path);
  std::copy(run.begin() + 1, run.begin() + 4, bytes.begin() + 1);  // its date too
  WriteBytes(path, bytes);
  const std::string before = ReadBytes(path);
  const auto undo = UndoLastRun(path);
  EXPECT_EQ(undo.end, UndoEnd::Refused);
  ASSERT_TRUE(undo.error);
  EXPECT_EQ(undo.error->kind, dbf::ErrorKind::ChangedSinceRun) << undo.error->message;
  EXPECT_TRUE(ReadBytes(path) == before);
}

#ifndef _WIN32
// A journal others may have written is not believed, as ssh refuses such a
// key: a folder or journal writable by others, or another user's.
TEST_F(HostileJournalTest, AJournalOthersMayHaveWrittenIsRefused) {
  struct Case {
    const char* name;
    fs::path what;
    std::function<bool(const fs::path&)> make;
    std::string reason;
  } cases[] = {
      {"the state folder writable by all", state.Journals(),
       [](const fs::path& p) { return ::chmod(p.c_str(), 0777) == 0; }, "est modifiable par d'autres utilisateurs"},
      {"the table's folder writable by its group", journal.parent_path(),
       [](const fs::path& p) { return ::chmod(p.c_str(), 0770) == 0; }, "est modifiable par d'autres utilisateurs"},
      {"the journal writable by all", journal, [](const fs::path& p) { return ::chmod(p.c_str(), 0666) == 0; },
       "est modifiable par d'autres utilisateurs : il n'est pas cru. Corrigez-le avec « chmod go-w "},
      {"another user's journal", journal, [](const fs::path& p) { return ::chown(p.c_str(), 65534, 65534) == 0; },
       "appartient à un autre utilisateur"},
      {"another user's folder", journal.parent_path(),
       [](const fs::path& p) { return ::chown(p.c_str(), 65534, 65534) == 0; }, "appartient à un autre utilisateur"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct stat saved {};
    ASSERT_EQ(::stat(c.what.c_str(), &saved), 0);
    if (!c.make(c.what)) {
      std::cout << "[ SKIPPED  ] " << c.name << ": only root may give a file away\n";
      continue;
    }
    ExpectRefused(c.reason);
    // A run is refused too, before its first write.
    const std::string before = ReadBytes(path);
    const auto refusedRun = dbf::RunPrefixWalk({path, "TEL", false, {"4", "5"}}, {});
    EXPECT_EQ(refusedRun.end, c.what == journal ? WalkEnd::Completed : WalkEnd::Refused);
    if (refusedRun.end == WalkEnd::Refused) {
      EXPECT_TRUE(ReadBytes(path) == before);
    }
    if (refusedRun.end == WalkEnd::Completed) {
      // The run made its own job; the journal before it stays refused.
      ASSERT_EQ(UndoLastRun(path).end, UndoEnd::Done);
      ExpectRefused(c.reason);
    }
    ASSERT_EQ(::chown(c.what.c_str(), saved.st_uid, saved.st_gid) == 0 || ::geteuid() != 0, true);
    ASSERT_EQ(::chmod(c.what.c_str(), saved.st_mode & 07777), 0);
    const auto undo = UndoLastRun(path);
    EXPECT_EQ(undo.end, UndoEnd::Done) << (undo.error ? undo.error->message : "");
    EXPECT_TRUE(ReadBytes(path) == original);
    // Back as the test began.
    WriteBytes(path, original);
    fs::remove_all(state.Journals());
    SetUp();
  }
}
#endif

}  // namespace
