// The run of one digit over a table of many blocks, where threads share the
// reading and the writing once the pass before the first write has checked
// every flag and made the plan: the same bytes as the walk record by record,
// a stop that lands at a record boundary, faults that leave the table
// undoable or untouched, a run that changes nothing and leaves nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <functional>
#include <utility>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "dbf/journal.h"
#include "dbf/prefix_walk.h"
#include "dbf/table.h"
#include "dbf/undo.h"
#include "tests/dbf/fixtures.h"
#include "tests/dbf/state_folder.h"
#include "tests/support/scratch_dir.h"
#include "tools/test_env.h"

namespace {

namespace fs = std::filesystem;
using dbf::PrefixWalkHooks;
using dbf::PrefixWalkRequest;
using dbf::RunPrefixWalk;
using dbf::WalkEnd;
using test_support::ReadBytes;
using test_support::Snapshot;

// Blocks of 8 directory records, reads of 2: the table's 21 blocks make
// the run share its records among threads.
constexpr int64_t kBlockRecords = 8;
constexpr int64_t kReadRecords = kBlockRecords / 4;
constexpr int kRecords = 165;

size_t RecordBytes() { return dbf_writer::RecordLength(dbf_test::DirectoryDesign()); }

// Acts as another program would just as the run's journal is put in
// place: after the pass, before the table's first write, while the threads
// that share the records have taken no more than a read each.
class WhenJournalPlaced final : public dbf::EnvWrapper {
 public:
  WhenJournalPlaced(dbf::Env& target, std::function<void()> action)
      : dbf::EnvWrapper(target), action_(std::move(action)) {}
  int RenameJournal(const fs::path& from, const fs::path& to) override {
    const int error = Target().RenameJournal(from, to);
    if (action_) std::exchange(action_, nullptr)();
    return error;
  }

 private:
  std::function<void()> action_;
};

// A system that starts no more than `most` threads, and refuses the others
// as one out of threads does.
class FewThreads final : public dbf::EnvWrapper {
 public:
  FewThreads(dbf::Env& target, int most) : dbf::EnvWrapper(target), left_(most) {}
  int StartThread(std::function<void()> body, std::thread& thread) override {
    asked_ = true;
    if (left_.fetch_sub(1) <= 0) return EAGAIN;
    return Target().StartThread(std::move(body), thread);
  }
  bool Asked() const { return asked_; }

 private:
  std::atomic<int> left_;
  std::atomic<bool> asked_ = false;
};

class ThreadedRunTest : public ::testing::Test {
 protected:
  fs::path People(const std::string& name = "ANNUAIRE.DBF") {
    return dbf_test::WriteTable(dir.Path() / name, dbf_test::DirectoryDesign(), dbf_test::ManyPeople(kRecords));
  }
  static PrefixWalkRequest Run(const fs::path& path, std::string before = "0", std::string after = "7",
                               dbf::Env* env = nullptr) {
    PrefixWalkRequest request{path, "TEL"};
    request.digits = {std::move(before), std::move(after)};
    request.blockBytes = static_cast<size_t>(kBlockRecords) * RecordBytes();
    request.env = env;
    return request;
  }
  // The offset of record `index`'s (0-based) TEL field.
  static size_t TelAt(const std::string& bytes, int64_t index) {
    const auto header = static_cast<size_t>(static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8);
    return header + static_cast<size_t>(index) * RecordBytes() + 1 + 25 + 20;
  }
  // Runs the table with a stop asked at `stopAt`, by the hook or by the
  // system, and checks where it landed, the rerun and the undo.
  void ExpectAStopAtARecordBoundary(int64_t stopAt, bool bySystem);
  static bool IsShared(const fs::path& path) {
    dbf::Context context = dbf::ProgramContext();
    context.SetBlockBytes(static_cast<size_t>(kBlockRecords) * RecordBytes());
    auto table = context.Open(path);
    return table && table->SharesPasses();
  }

  dbf_test::ScopedStateFolder state;
  test_support::ScratchDir dir;
};

TEST_F(ThreadedRunTest, WritesTheBytesOfTheWalkRecordByRecordAndIsUndone) {
  const fs::path path = People();
  const fs::path reference = People("REFERENCE.DBF");
  ASSERT_TRUE(IsShared(path));
  const std::string original = ReadBytes(path);
  // Record by record: the window's digits asked for each record.
  PrefixWalkHooks byRecord;
  byRecord.digits = [] { return dbf::PrefixDigits{"0", "7"}; };
  const auto expected = RunPrefixWalk(Run(reference), byRecord);
  ASSERT_EQ(expected.end, WalkEnd::Completed);

  std::vector<int64_t> told;
  PrefixWalkHooks hooks;
  hooks.reached = [&](int64_t visited) {
    told.push_back(visited);
    return dbf::kEveryBlock;
  };
  const auto report = RunPrefixWalk(Run(path), hooks);
  ASSERT_EQ(report.end, WalkEnd::Completed) << (report.error ? report.error->message : "");
  EXPECT_EQ(report.visited, kRecords);
  EXPECT_EQ(report.changed, expected.changed);
  std::string after = ReadBytes(path);
  std::string wanted = ReadBytes(reference);
  after.replace(1, 3, wanted.substr(1, 3));
  EXPECT_EQ(after, wanted);
  // Told as reads end, in increasing counts, the last at the end.
  ASSERT_FALSE(told.empty());
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_EQ(told.back(), kRecords);

  const auto undo = dbf::UndoLastRun(path);
  ASSERT_EQ(undo.end, dbf::UndoEnd::Done) << (undo.error ? undo.error->message : "");
  EXPECT_EQ(undo.restored, report.changed);
  std::string undone = ReadBytes(path);
  undone.replace(1, 3, original.substr(1, 3));
  EXPECT_EQ(undone, original);
}

// A system whose stop request (Ctrl+C at the command line) is seen once the
// run has made `writes` writes to the table, with no hook that tells it.
class StopAfterWrites final : public dbf::EnvWrapper {
 public:
  StopAfterWrites(dbf::Env& target, int writes) : dbf::EnvWrapper(target), left_(writes) {}
  int WriteAt(intptr_t handle, uint64_t offset, std::span<const char> from, size_t& put) override {
    left_.fetch_sub(1);
    return Target().WriteAt(handle, offset, from, put);
  }
  bool StopRequested() const override { return left_.load() <= 0; }

 private:
  std::atomic<int> left_;
};

// A stop asked by the caller's hook at a count, or by the system (the Env)
// that the run's threads see themselves, after a number of writes.
TEST_F(ThreadedRunTest, AStopLandsAtARecordBoundaryAndTheRerunFinishesTheJob) {
  for (const bool bySystem : {false, true}) {
    for (const int64_t stopAt : {int64_t{1}, int64_t{kRecords / 2}, int64_t{kRecords * 3 / 4}}) {
      SCOPED_TRACE(std::string(bySystem ? "the system asks" : "the hook asks") + " to stop at " +
                   std::to_string(stopAt));
      ExpectAStopAtARecordBoundary(stopAt, bySystem);
    }
  }
}

void ThreadedRunTest::ExpectAStopAtARecordBoundary(int64_t stopAt, bool bySystem) {
  const fs::path path = People();
  const std::string original = ReadBytes(path);
  PrefixWalkHooks hooks;
  StopAfterWrites system(dbf::SystemEnv(), static_cast<int>(stopAt / kReadRecords));
  if (!bySystem) hooks.reached = [stopAt](int64_t visited) { return visited >= stopAt ? dbf::kStopWalk : stopAt; };
  const auto stopped = RunPrefixWalk(Run(path, "0", "7", bySystem ? &system : nullptr), hooks);
  // A stop that comes once every read is taken (a loaded machine) comes
  // too late: the run is whole.
  if (stopped.end == WalkEnd::Completed) {
    EXPECT_EQ(stopped.visited, kRecords);
    fs::remove(path);
    return;
  }
  ASSERT_EQ(stopped.end, WalkEnd::Interrupted);
  if (!bySystem) {
    EXPECT_GE(stopped.visited, stopAt);
  }
  EXPECT_LT(stopped.visited, kRecords);
  EXPECT_EQ(stopped.visited % kReadRecords, 0) << "not at a read's end";
  // Exactly the records before the boundary are changed.
  const std::string bytes = ReadBytes(path);
  int64_t changed = 0;
  for (int64_t i = 0; i < kRecords; ++i) {
    const char was = original[TelAt(original, i)];
    const char now = bytes[TelAt(bytes, i)];
    if (i < stopped.visited && was == '0') {
      EXPECT_EQ(now, '7') << "record " << i + 1;
      ++changed;
    } else {
      EXPECT_EQ(now, was) << "record " << i + 1;
    }
  }
  EXPECT_EQ(stopped.changed, changed);
  // The rerun continues the job: one undo gives the table back.
  const auto again = RunPrefixWalk(Run(path), {});
  ASSERT_EQ(again.end, WalkEnd::Completed);
  EXPECT_EQ(again.changed + stopped.changed, kRecords / 2 + 1);
  const auto undo = dbf::UndoLastRun(path);
  ASSERT_EQ(undo.end, dbf::UndoEnd::Done) << (undo.error ? undo.error->message : "");
  EXPECT_EQ(undo.parts, 2);
  std::string undone = ReadBytes(path);
  undone.replace(1, 3, original.substr(1, 3));
  EXPECT_EQ(undone, original);
  fs::remove(path);
}

TEST_F(ThreadedRunTest, ASystemThatStartsFewOrNoThreadsGivesTheSameRunStopAndUndo) {
  const fs::path reference = People("REFERENCE.DBF");
  ASSERT_EQ(RunPrefixWalk(Run(reference), {}).end, WalkEnd::Completed);
  std::string wanted = ReadBytes(reference);
  for (const int most : {0, 1}) {
    SCOPED_TRACE(std::to_string(most) + " thread(s) started");
    const fs::path path = People();
    const std::string original = ReadBytes(path);
    FewThreads env(dbf::SystemEnv(), most);
    std::vector<int64_t> told;
    PrefixWalkHooks hooks;
    hooks.reached = [&](int64_t visited) {
      told.push_back(visited);
      return dbf::kEveryBlock;
    };
    const auto report = RunPrefixWalk(Run(path, "0", "7", &env), hooks);
    ASSERT_EQ(report.end, WalkEnd::Completed) << (report.error ? report.error->message : "");
    // The run's threads were asked of the system, and refused.
    if (most == 0) {
      EXPECT_TRUE(env.Asked());
    }
    EXPECT_EQ(report.visited, kRecords);
    std::string after = ReadBytes(path);
    after.replace(1, 3, wanted.substr(1, 3));
    EXPECT_EQ(after, wanted);
    // Told as reads end, not only at the end.
    EXPECT_GT(told.size(), 2U);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), kRecords);

    const auto undo = dbf::UndoLastRun(path, std::nullopt, env);
    ASSERT_EQ(undo.end, dbf::UndoEnd::Done) << (undo.error ? undo.error->message : "");
    std::string undone = ReadBytes(path);
    undone.replace(1, 3, original.substr(1, 3));
    EXPECT_EQ(undone, original);

    // A stop still lands at a read's end when this thread reads alone.
    PrefixWalkHooks stopping;
    stopping.reached = [](int64_t visited) { return visited >= kRecords / 2 ? dbf::kStopWalk : kRecords / 2; };
    const auto stopped = RunPrefixWalk(Run(path, "0", "7", &env), stopping);
    ASSERT_EQ(stopped.end, WalkEnd::Interrupted);
    EXPECT_EQ(stopped.visited % kReadRecords, 0) << "not at a read's end";
    EXPECT_LT(stopped.visited, kRecords);
    fs::remove(path);
  }
}

TEST_F(ThreadedRunTest, ARunThatChangesNothingWritesNothingAndLeavesNoJournal) {
  const fs::path path = People();
  test_support::AgeModificationTime(path);
  const auto before = Snapshot(path);
  const auto report = RunPrefixWalk(Run(path, "9", "7"), {});
  ASSERT_EQ(report.end, WalkEnd::Completed);
  EXPECT_EQ(report.visited, kRecords);
  EXPECT_EQ(report.changed, 0);
  EXPECT_EQ(Snapshot(path), before);
  // Neither a job nor the file a job is made in.
  EXPECT_FALSE(dbf::NewestJournalPath(path).value());
  const auto folder = dbf::TableJournalFolder(dbf::SystemEnv(), path, false);
  if (folder && fs::exists(*folder)) {
    EXPECT_TRUE(fs::is_empty(*folder));
  }
}

TEST_F(ThreadedRunTest, AFaultAfterTheFirstWriteIsUndoneAndOneBeforeItLeavesTheTableAsItWas) {
  struct Case {
    const char* name;
    test_env::Op op;
    int nth;
    bool once_placed;  // the call counted from the journal's placing
    WalkEnd end;
  } cases[] = {
      {"the journal's first write", test_env::Op::JournalWrite, 1, false, WalkEnd::Refused},
      {"the first write of the table", test_env::Op::Write, 1, false, WalkEnd::Failed},
      {"a later write of the table", test_env::Op::Write, 9, false, WalkEnd::Failed},
      {"a read of the table after the pass", test_env::Op::Read, 12, true, WalkEnd::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = People();
    test_support::AgeModificationTime(path);
    const auto before = Snapshot(path);
    const std::string original = ReadBytes(path);
    test_env::TestEnv faults;
    if (!c.once_placed) faults.FailCall(c.op, c.nth, EIO);
    WhenJournalPlaced env(faults, [&] {
      if (c.once_placed) faults.FailCall(c.op, c.nth, EIO);
    });
    const auto report = RunPrefixWalk(Run(path, "0", "7", &env), {});
    ASSERT_EQ(report.end, c.end) << (report.error ? report.error->message : "");
    EXPECT_EQ(faults.Failures(c.op), 1);
    EXPECT_LT(report.visited, kRecords);
    if (c.end == WalkEnd::Refused) {
      EXPECT_EQ(Snapshot(path), before);
      EXPECT_FALSE(dbf::NewestJournalPath(path).value());
    } else {
      const auto undo = dbf::UndoLastRun(path);
      ASSERT_EQ(undo.end, dbf::UndoEnd::Done) << (undo.error ? undo.error->message : "");
      std::string undone = ReadBytes(path);
      undone.replace(1, 3, original.substr(1, 3));
      EXPECT_EQ(undone, original);
    }
    fs::remove(path);
  }
}

TEST_F(ThreadedRunTest, ABadFlagWrittenByAnotherProgramAfterThePassStopsTheRun) {
#ifdef _WIN32
  GTEST_SKIP() << "the run opens the table without sharing its writes: no other program writes it meanwhile";
#endif
  const fs::path path = People();
  const std::string original = ReadBytes(path);
  // The last record's flag, damaged once the pass has seen it sound.
  WhenJournalPlaced env(dbf::SystemEnv(), [&] {
    // One byte written in place, as another program would: the file keeps
    // its length for the run's other threads.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(TelAt(original, kRecords - 1) - 1 - 25 - 20));
    file.put('X');
  });
  const auto report = RunPrefixWalk(Run(path, "0", "7", &env), {});
  EXPECT_EQ(report.end, WalkEnd::Failed);
  ASSERT_TRUE(report.error);
  EXPECT_EQ(report.error->kind, dbf::ErrorKind::Damaged);
  EXPECT_EQ(report.error->message, "L'enregistrement n° " + std::to_string(kRecords) +
                                       " porte une marque d'effacement invalide (octet 0x58 au lieu d'un blanc ou "
                                       "d'un astérisque).");
  EXPECT_LT(report.visited, kRecords);
}

}  // namespace
