// Another program that ignores the lock and acts on the table in the middle
// of a run: it cuts the file short, moves a copy over it, removes it, or
// writes into a part of it that the run does not change. The run is held
// between two blocks by the engine's test hook while the other program (a
// real process: truncate, mv, rm) does its work.
//
// Also here: a system that keeps interrupting reads, and tables whose pages
// the run must not rewrite (a sparse table, a nearly full file system).
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "dbf/prefix_walk.h"
#include "tests/trust/in_process_runs.h"
#include "tests/trust/trust_cases.h"
#include "tools/test_env.h"
#include "tools/trust_corpus.h"

namespace trust {
namespace {
namespace fs = std::filesystem;

// Four blocks, the last one short, of kBlockRecords records: the tables of
// the runs that this file holds between blocks.
constexpr int64_t kBlockRecords = 8;
constexpr int64_t kRecords = 3 * kBlockRecords + kBlockRecords / 2;

// The bytes of kBlockRecords records of the directory table.
size_t SmallBlockBytes() {
  static const size_t bytes = static_cast<size_t>(kBlockRecords) * DirectoryTable(1).recordLength;
  return bytes;
}

// A run of korvane-cli's loop on the directory table at `path`, in small blocks.
CliOutcome CliRun(const fs::path& path, dbf::Env* env = nullptr) {
  return InProcessCliRun(path, SmallBlockBytes(), env);
}

// The engine's run on the directory table at `path`, in small blocks.
dbf::PrefixWalkReport SmallBlockRun(const fs::path& path, dbf::Env* env = nullptr) {
  return EngineRun(path, SmallBlockBytes(), env);
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Runs `command` through the shell, as another program would act, once a
// run through `env` has read its `nth` block (1: the first) of `blockBytes`
// bytes (SmallBlockBytes unless given).
void OtherProgramAtBlock(test_env::TestEnv& env, int nth, std::string command, size_t blockBytes = SmallBlockBytes()) {
  env.AfterBlockRead(blockBytes, nth, [command] { ASSERT_EQ(std::system(command.c_str()), 0) << command; });
}

uint64_t AllocatedBytes(const fs::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_blocks) * 512;
}

class OtherProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = HandledCase("directory", DirectoryTable(kRecords), kDirectoryTelField, kRecords);
    path_ = dir_.Path() / "ANNUAIRE.DBF";
    WriteBytes(path_, table_.bytes);
  }
  ScratchDir dir_;
  DamagedCase table_;
  fs::path path_;
};

TEST_F(OtherProgram, ATableCutShortIsNeverGrownBack) {
  // Cut inside the second block, once the run holds it.
  const uint64_t cut = table_.headerLength +
                       static_cast<uint64_t>(kBlockRecords + kBlockRecords / 2) * table_.recordLength + 7;
  for (const bool throughCli : {false, true}) {
    SCOPED_TRACE(throughCli ? "korvane-cli" : "engine");
    WriteBytes(path_, table_.bytes);
    test_env::TestEnv env;
    OtherProgramAtBlock(env, 2, "truncate -s " + std::to_string(cut) + " " + Quoted(path_));
    std::string message;
    if (throughCli) {
      const CliOutcome outcome = CliRun(path_, &env);
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.out, "");
      message = outcome.err;
      EXPECT_NE(message.find("n'est pas terminée"), std::string::npos) << message;
    } else {
      const dbf::PrefixWalkReport report = SmallBlockRun(path_, &env);
      EXPECT_EQ(report.end, dbf::WalkEnd::Failed);
      ASSERT_TRUE(report.error);
      message = report.error->message;
    }
    EXPECT_NE(message.find("raccourci par un autre programme"), std::string::npos) << message;
    EXPECT_EQ(fs::file_size(path_), cut) << "the run wrote past the new end of the file";
    // What is left is the first block changed, the rest as it was.
    const std::string after = ReadBytes(path_);
    const std::string expected = ExpectedAfterRun(table_, table_.bytes, after);
    const size_t firstBlockEnd = table_.headerLength + static_cast<size_t>(kBlockRecords) * table_.recordLength;
    EXPECT_EQ(after.substr(0, firstBlockEnd), expected.substr(0, firstBlockEnd));
    EXPECT_EQ(after.substr(firstBlockEnd), table_.bytes.substr(firstBlockEnd, cut - firstBlockEnd));
  }
}

TEST_F(OtherProgram, ATableReplacedOrRemovedIsNeverReportedAsDone) {
  const struct {
    const char* name;
    std::string command;
    const char* says;
  } cases[] = {
      {"a copy moved over it", "mv " + Quoted(path_.string() + ".new") + " " + Quoted(path_),
       "remplacée par un autre fichier"},
      {"moved away", "mv " + Quoted(path_) + " " + Quoted(path_.string() + ".ailleurs"), "supprimée ou déplacée"},
      {"removed", "rm " + Quoted(path_), "supprimée ou déplacée"},
  };
  for (const auto& c : cases) {
    for (const bool throughCli : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (throughCli ? ", korvane-cli" : ", engine"));
      fs::remove(path_.string() + ".ailleurs");
      WriteBytes(path_, table_.bytes);
      WriteBytes(path_.string() + ".new", table_.bytes);  // the copy, made before the run
      test_env::TestEnv env;
      OtherProgramAtBlock(env, 2, c.command);
      std::string message;
      if (throughCli) {
        const CliOutcome outcome = CliRun(path_, &env);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "") << "a success line for a table that was not changed";
        message = outcome.err;
      } else {
        const dbf::PrefixWalkReport report = SmallBlockRun(path_, &env);
        EXPECT_EQ(report.end, dbf::WalkEnd::Failed);
        ASSERT_TRUE(report.error);
        message = report.error->message;
      }
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
      if (fs::exists(path_)) {
        EXPECT_TRUE(ReadBytes(path_) == table_.bytes) << "the copy at the path was changed";
      }
    }
  }
}

// A byte another program writes meanwhile in a page where the run changes
// nothing stays: only the pages that hold a change are written back.
TEST_F(OtherProgram, BytesWrittenMeanwhileInAnUnchangedPageStay) {
  // A table where only the last record's number begins with 0: the block's
  // other pages hold no change.
  std::vector<dbf_writer::Record> records;
  for (int i = 0; i < 100; ++i) records.push_back({{"Abonne", i == 99 ? "0145" : "2145"}});
  const BuiltTable built = BuildTable(Design({{"NOM", 'C', 200}, {"TEL", 'C', 10}}), records);
  WriteBytes(path_, built.bytes);
  const uint64_t other = built.headerLength + 3ull * built.recordLength + 1 + 5;  // record 4's NOM
  // One block holds the whole table.
  test_env::TestEnv env;
  OtherProgramAtBlock(
      env, 1, "printf X | dd of=" + Quoted(path_) + " bs=1 seek=" + std::to_string(other) + " conv=notrunc status=none",
      records.size() * built.recordLength);
  const dbf::PrefixWalkReport report = EngineRun(path_, std::nullopt, &env);
  ASSERT_EQ(report.end, dbf::WalkEnd::Completed) << (report.error ? report.error->message : "");
  EXPECT_EQ(report.changed, 1);
  const std::string after = ReadBytes(path_);
  EXPECT_EQ(after[other], 'X') << "the run put a stale page back";
  EXPECT_EQ(after[built.headerLength + 99 * built.recordLength + built.fieldOffsets[1]], '7');
}

// A sparse table (records longer than a page, their wide fields holes of
// NUL bytes) keeps its holes: no page without a change is written.
constexpr int kSparseFields = 120;  // records of 30,011 bytes
constexpr int kSparseRecords = 200;

BuiltTable SparseDesignTable() {
  dbf_writer::TableDesign design = Design({{"TEL", 'C', 10}});
  for (int i = 0; i < kSparseFields; ++i) design.fields.push_back({"VIDE" + std::to_string(i), 'C', 250});
  BuiltTable built = BuildTable(design, std::vector<dbf_writer::Record>(kSparseRecords, {{"0145"}}));
  for (int r = 0; r < kSparseRecords; ++r) {
    const size_t first = built.headerLength + static_cast<size_t>(r) * built.recordLength + built.fieldOffsets[1];
    std::fill_n(built.bytes.begin() + static_cast<ptrdiff_t>(first), kSparseFields * 250, '\0');
  }
  return built;
}

// Writes only the pages that hold a byte other than NUL: the rest are holes.
void WriteSparse(const fs::path& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(bytes.size())), 0);
  for (size_t page = 0; page < bytes.size(); page += 4096) {
    const size_t length = std::min<size_t>(4096, bytes.size() - page);
    if (bytes.find_first_not_of('\0', page) < page + length) {
      ASSERT_EQ(pwrite(fd, bytes.data() + page, length, static_cast<off_t>(page)), static_cast<ssize_t>(length));
    }
  }
  close(fd);
}

TEST_F(OtherProgram, ASparseTableKeepsItsHoles) {
  const BuiltTable built = SparseDesignTable();
  WriteSparse(path_, built.bytes);
  const uint64_t allocated = AllocatedBytes(path_);
  ASSERT_LT(allocated, built.bytes.size() / 2) << "this file system does not keep holes";
  const dbf::PrefixWalkReport report = EngineRun(path_);
  ASSERT_EQ(report.end, dbf::WalkEnd::Completed) << (report.error ? report.error->message : "");
  EXPECT_EQ(report.changed, kSparseRecords);
  EXPECT_EQ(AllocatedBytes(path_), allocated);
  const std::string after = ReadBytes(path_);
  const DamagedCase sparse = HandledCase("sparse", built, 0, kSparseRecords);
  EXPECT_EQ(after, ExpectedAfterRun(sparse, built.bytes, after));
}

// On a file system with no room left, a run that needs none succeeds.
TEST_F(OtherProgram, ANearlyFullFileSystemIsNoObstacleToChangesInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const fs::path mountPoint = dir_.Path() / "petit";
  fs::create_directory(mountPoint);
  if (mount("korvane-test", mountPoint.c_str(), "tmpfs", 0, "size=8m") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
  const BuiltTable built = SparseDesignTable();
  const fs::path path = mountPoint / "ANNUAIRE.DBF";
  WriteSparse(path, built.bytes);
  // Fill what is left.
  const int fd = open((mountPoint / "plein").c_str(), O_WRONLY | O_CREAT, 0644);
  const std::string page(4096, 'p');
  while (write(fd, page.data(), page.size()) > 0) {
  }
  close(fd);
  const dbf::PrefixWalkReport report = EngineRun(path);
  EXPECT_EQ(report.end, dbf::WalkEnd::Completed) << (report.error ? report.error->message : "");
  const std::string after = ReadBytes(path);
  const DamagedCase sparse = HandledCase("sparse", built, 0, kSparseRecords);
  EXPECT_EQ(after, ExpectedAfterRun(sparse, built.bytes, after));
  umount2(mountPoint.c_str(), MNT_DETACH);
}

// A read the system keeps interrupting: a bounded number of tries, then a
// failure; with a stop asked meanwhile, the run stops as between records.
TEST_F(OtherProgram, AReadTheSystemKeepsInterruptingEndsTheRun) {
  for (const bool stopAsked : {false, true}) {
    SCOPED_TRACE(stopAsked ? "stop asked" : "no stop asked");
    WriteBytes(path_, table_.bytes);
    // From the read after the second block on, every read answers EINTR.
    test_env::TestEnv env;
    env.AskStop(stopAsked);
    env.AfterBlockRead(SmallBlockBytes(), 2, [&env] { env.FailFrom(test_env::Op::Read, 1, EINTR); });
    const dbf::PrefixWalkReport report = SmallBlockRun(path_, &env);
    const std::string after = ReadBytes(path_);
    if (stopAsked) {
      EXPECT_EQ(report.end, dbf::WalkEnd::Interrupted) << (report.error ? report.error->message : "");
      EXPECT_EQ(report.visited, 2 * kBlockRecords);
      // Running again finishes the job.
      const dbf::PrefixWalkReport again = SmallBlockRun(path_);
      EXPECT_EQ(again.end, dbf::WalkEnd::Completed);
      const std::string finished = ReadBytes(path_);
      EXPECT_EQ(finished, ExpectedAfterRun(table_, table_.bytes, finished));
    } else {
      EXPECT_EQ(report.end, dbf::WalkEnd::Failed);
      ASSERT_TRUE(report.error);
      EXPECT_NE(report.error->message.find("64 fois de suite"), std::string::npos) << report.error->message;
    }
  }
}

// The pass over the flags, shared among threads on a large table, still
// refuses a bad flag anywhere before the first write, and names the first.
TEST_F(OtherProgram, ABadFlagAnywhereInALargeTableRefusesItBeforeAnyWrite) {
  // Twenty blocks: past the eight blocks above which the pass is shared.
  const int64_t records = 20 * kBlockRecords;
  const DamagedCase large = HandledCase("large", DirectoryTable(records), kDirectoryTelField, records);
  const int64_t early = 2 * kBlockRecords + 4, middle = 8 * kBlockRecords, late = 19 * kBlockRecords - 2;
  for (const std::vector<int64_t>& bad :
       {std::vector<int64_t>{records - 1}, std::vector<int64_t>{middle, late}, std::vector<int64_t>{late, early}}) {
    std::string bytes = large.bytes;
    for (const int64_t r : bad) bytes[large.headerLength + static_cast<size_t>(r) * large.recordLength] = 'X';
    WriteBytes(path_, bytes);
    const dbf::PrefixWalkReport report = SmallBlockRun(path_);
    EXPECT_EQ(report.end, dbf::WalkEnd::Refused);
    ASSERT_TRUE(report.error);
    const int64_t first = *std::min_element(bad.begin(), bad.end());
    EXPECT_NE(report.error->message.find("n° " + std::to_string(first + 1) + " "), std::string::npos)
        << report.error->message;
    EXPECT_TRUE(ReadBytes(path_) == bytes) << "a refused table was written";
  }
}

}  // namespace
}  // namespace trust
