// Power losses at random points of a run, of a rerun and of an undo, on a
// FUSE file system that keeps a file's bytes only once it is synced and a
// name only once its folder is (faulty_fs.cpp, "modele"). After each loss:
// every record holds its bytes before or after the run, nothing else; and
// the undo that follows gives back the original exactly, or refuses without
// writing, never a success over a mix. The engine runs in this process: when
// the power goes, every call it makes fails, as on a machine going down.
//
// The rounds and their seed: KORVANE_POWER_ROUNDS (default 30) and
// KORVANE_POWER_SEED (default 24); tools/power-loss.sh runs many more.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "dbf/prefix_walk.h"
#include "dbf/undo.h"
#include "tests/support/scratch_dir.h"
#include "tests/trust/faulty_fs_mount.h"
#include "tests/trust/process.h"
#include "tests/trust/trust_cases.h"
#include "tools/dbf_writer.h"

namespace trust {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRecords = 200;
constexpr int kBlockRecords = 5;

std::optional<std::string> MissingForFuse() {
  if (std::string(KORVANE_FAULTY_FS).empty()) return "built without libfuse3";
  if (geteuid() != 0) return "mounting needs root";
  if (access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse";
  return std::nullopt;
}

int64_t FromEnvironment(const char* name, int64_t fallback) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::atoll(value) : fallback;
}

struct Outcomes {
  std::map<std::string, int> counts;
  void Add(const std::string& what) { ++counts[what]; }
};

class PowerLoss : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto missing = MissingForFuse()) GTEST_SKIP() << *missing;
    dbf_writer::TableDesign design;
    design.fields = {{"NOM", 'C', 12}, {"TEL", 'C', 10}};
    std::vector<dbf_writer::Record> records;
    for (int i = 0; i < kRecords; ++i)
      records.push_back({{"N" + std::to_string(i), (i % 3 ? "01" : "45") + std::to_string(100000 + i)}, i % 17 == 3});
    original = dbf_writer::EncodeTable(design, records);
    telOffset = 1 + 12;
    recordLength = dbf_writer::RecordLength(design);
    headerLength = dbf_writer::HeaderLength(design);
    blockBytes = kBlockRecords * recordLength;
    fs::create_directories(dir.Path() / "disque");
    fs_ = std::make_unique<FaultyFsMount>(dir.Path() / "disque", dir.Path() / "monte", 600s);
    ASSERT_TRUE(fs_->Mounted()) << "faulty_fs did not mount";
    table = dir.Path() / "monte" / "T.DBF";
    savedState = std::getenv("XDG_STATE_HOME") ? std::optional<std::string>(std::getenv("XDG_STATE_HOME"))
                                               : std::nullopt;
    setenv("XDG_STATE_HOME", (dir.Path() / "monte" / "etat").c_str(), 1);
  }
  void TearDown() override {
    if (savedState)
      setenv("XDG_STATE_HOME", savedState->c_str(), 1);
    else
      unsetenv("XDG_STATE_HOME");
    fs_.reset();
  }

  void Fresh() {
    fs::remove_all(dir.Path() / "disque" / "etat");
    test_support::WriteBytes(dir.Path() / "disque" / "T.DBF", original);
    fs_->Send("modele");
  }
  dbf::PrefixWalkReport Run() {
    dbf::PrefixWalkRequest request{table, "TEL", false, {"0", "7"}};
    request.blockBytes = blockBytes;
    return dbf::RunPrefixWalk(request, {});
  }
  // Every record's TEL begins with its digit before or after the run, and
  // every other byte but the header's date is the original's.
  ::testing::AssertionResult OldOrNew(const std::string& bytes) const {
    if (bytes.size() != original.size()) return ::testing::AssertionFailure() << "size " << bytes.size();
    for (size_t at = 0; at < bytes.size(); ++at) {
      if (at >= 1 && at < 4) continue;
      if (bytes[at] == original[at]) continue;
      const bool tel = at >= headerLength && (at - headerLength) % recordLength == telOffset;
      if (tel && at < headerLength + kRecords * recordLength && original[at] == '0' && bytes[at] == '7') continue;
      return ::testing::AssertionFailure() << "byte " << at << " is neither before nor after";
    }
    return ::testing::AssertionSuccess();
  }
  // The undo after the losses: the original exactly, or nothing written.
  void UndoGivesTheOriginalOrNothing(Outcomes& outcomes) {
    const std::string before = test_support::ReadBytes(table);
    const dbf::UndoReport undo = dbf::UndoLastRun(table, blockBytes);
    const std::string after = test_support::ReadBytes(table);
    switch (undo.end) {
      case dbf::UndoEnd::Done:
        outcomes.Add("undo done");
        ASSERT_TRUE(after == original) << "a success over a table other than the original";
        break;
      case dbf::UndoEnd::NothingToUndo:
        outcomes.Add("nothing to undo");
        ASSERT_TRUE(after == original) << "nothing to undo, but the table is not the original";
        break;
      default:
        outcomes.Add("undo refused: " + (undo.error ? undo.error->message : std::string("?")));
        ASSERT_TRUE(after == before) << "a refused undo wrote";
    }
  }

  test_support::ScratchDir dir;
  std::unique_ptr<FaultyFsMount> fs_;
  fs::path table;
  std::string original;
  size_t telOffset = 0, recordLength = 0, headerLength = 0, blockBytes = 0;
  std::optional<std::string> savedState;
};

TEST_F(PowerLoss, AfterALossAnywhereTheUndoGivesTheOriginalOrRefuses) {
  const int64_t rounds = FromEnvironment("KORVANE_POWER_ROUNDS", 30);
  const uint64_t seed = static_cast<uint64_t>(FromEnvironment("KORVANE_POWER_SEED", 24));
  std::mt19937_64 random(seed);

  // How many changes a whole run and a whole undo make: the losses fall
  // among them.
  Fresh();
  ASSERT_EQ(Run().end, dbf::WalkEnd::Completed);
  const int64_t runChanges = fs_->Changes();
  fs_->Send("modele");
  ASSERT_EQ(dbf::UndoLastRun(table, blockBytes).end, dbf::UndoEnd::Done);
  const int64_t undoChanges = fs_->Changes();
  ASSERT_GT(runChanges, 2 * kRecords / kBlockRecords / 3);

  const char* modes[] = {"perdu", "garde", "partiel"};
  Outcomes outcomes;
  for (int64_t round = 0; round < rounds; ++round) {
    const int phase = static_cast<int>(round % 3);
    SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
    auto lose = [&](const std::function<void()>& action, int64_t total) {
      const int64_t at = 1 + static_cast<int64_t>(random() % static_cast<uint64_t>(total));
      fs_->Send("coupure " + std::to_string(at) + " " + modes[random() % 3] + " " + std::to_string(random()));
      action();
      fs_->Send("relance");
    };
    Fresh();
    if (phase == 0) {  // a loss in a run, then a rerun or not
      lose([&] { (void)Run(); }, runChanges);
      ASSERT_TRUE(OldOrNew(test_support::ReadBytes(table)));
      if (random() % 2 == 0) {
        const auto rerun = Run();
        ASSERT_EQ(rerun.end, dbf::WalkEnd::Completed) << (rerun.error ? rerun.error->message : "");
        outcomes.Add("rerun");
      }
    } else if (phase == 1) {  // a loss in a run, another in its rerun
      lose([&] { (void)Run(); }, runChanges);
      ASSERT_TRUE(OldOrNew(test_support::ReadBytes(table)));
      lose([&] { (void)Run(); }, runChanges);
      ASSERT_TRUE(OldOrNew(test_support::ReadBytes(table)));
    } else {  // a whole run, then a loss in its undo
      const auto run = Run();
      ASSERT_EQ(run.end, dbf::WalkEnd::Completed) << (run.error ? run.error->message : "");
      lose([&] { (void)dbf::UndoLastRun(table, blockBytes); }, undoChanges);
      ASSERT_TRUE(OldOrNew(test_support::ReadBytes(table)));
    }
    UndoGivesTheOriginalOrNothing(outcomes);
    if (HasFatalFailure()) return;
  }
  std::cout << "[ POWER    ] " << rounds << " rounds, seed " << seed << ", a run makes " << runChanges
            << " changes, an undo " << undoChanges << ":\n";
  for (const auto& [what, count] : outcomes.counts) std::cout << "[ POWER    ]   " << count << " x " << what << "\n";
}

}  // namespace
}  // namespace trust
