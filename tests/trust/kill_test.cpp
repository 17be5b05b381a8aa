// Runs of korvane-cli on a 200,000-record table stopped part-way: killed
// (SIGKILL), interrupted (SIGINT) or asked to end (SIGTERM) once the walk is
// seen to have reached a chosen record. A second run must then leave the
// file equal, byte for byte but the header's date, to one uninterrupted run
// from the same start; an interrupted run must stop at a record boundary,
// say after how many records, and exit 1. The undo that follows must give
// back the original table, byte for byte, its date included: the stopped run
// and the rerun that finished it are one job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>

#include "tests/trust/cli_command.h"
#include "tests/trust/process.h"
#include "tests/trust/trust_cases.h"

namespace trust {
namespace {
namespace fs = std::filesystem;

constexpr int64_t kRecords = 200000;

const DamagedCase& Directory() {
  static const DamagedCase table = HandledCase("directory", DirectoryTable(kRecords), kDirectoryTelField, kRecords);
  return table;
}

size_t TelAt(const DamagedCase& table, int64_t record) {
  return table.headerLength + static_cast<size_t>(record) * table.recordLength + *table.telOffset;
}

// The first record from `from` on whose number the run will change.
int64_t MatchingRecordFrom(const DamagedCase& table, int64_t from) {
  for (int64_t r = from; r < table.records; ++r)
    if (table.bytes[TelAt(table, r)] == kOldDigit) return r;
  return table.records - 1;
}

// How many records the file shows as changed, and whether they are exactly
// the matching records before `boundary` (none after it).
int64_t ChangedRecords(const DamagedCase& table, const std::string& bytes) {
  int64_t changed = 0;
  for (int64_t r = 0; r < table.records; ++r)
    if (bytes[TelAt(table, r)] != table.bytes[TelAt(table, r)]) ++changed;
  return changed;
}

bool ChangedExactlyBefore(const DamagedCase& table, const std::string& bytes, int64_t boundary) {
  for (int64_t r = 0; r < table.records; ++r) {
    const char was = table.bytes[TelAt(table, r)];
    const char want = (r < boundary && was == kOldDigit) ? kNewDigit : was;
    if (bytes[TelAt(table, r)] != want) return false;
  }
  return true;
}

// tools/kill-loop.sh moves the stop points by this many records each round.
int64_t StopShift() {
  const char* shift = std::getenv("KORVANE_TRUST_STOP_SHIFT");
  return shift != nullptr ? std::max<int64_t>(0, std::atoll(shift)) : 0;
}

std::vector<std::string> RunArguments(const fs::path& path) {
  std::vector<std::string> command{"nice", "-n", "10"};
  const std::vector<std::string> run = CliRunCommand(path);
  command.insert(command.end(), run.begin(), run.end());
  return command;
}

struct StopCase {
  int signal;
  int percent;  // of the walk, where the stop is asked; -1: at once
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << "signal " << c.signal << " at " << c.percent << " %"; }

class StoppedRun : public ::testing::TestWithParam<StopCase> {};

TEST_P(StoppedRun, RunningAgainGivesTheUninterruptedResult) {
  const StopCase& c = GetParam();
  const DamagedCase& table = Directory();
  ScratchDir dir;
  const fs::path path = dir.Path() / "ANNUAIRE.DBF";
  // The journals in a state folder of the test's own, which nothing else
  // run at the same time can touch.
  const std::vector<std::string> state{"XDG_STATE_HOME=" + (dir.Path() / "etat").string()};

  // The watch reads the file while the run goes on; on a busy machine the
  // run may end between the sight and the signal (from 75 % to its end it
  // takes a few milliseconds). Such a miss is tried again from the same
  // start (the run itself is niced to make it rarer).
  ProcessResult first;
  std::string stopped;
  bool reached = false;
  bool landed = false;
  for (int attempt = 0; attempt < 10 && !landed; ++attempt) {
    WriteBytes(path, table.bytes);
    Child run({RunArguments(path), state, {}});
    reached = c.percent < 0;
    if (!reached) {
      const int64_t from = std::min(table.records - 1, table.records * c.percent / 100 + StopShift());
      reached = WaitForByte(path.string(), TelAt(table, MatchingRecordFrom(table, from)), kNewDigit, run,
                            std::chrono::seconds(30));
    }
    run.Signal(c.signal);
    first = run.Finish();
    ASSERT_FALSE(first.timedOut);
    stopped = ReadBytes(path);
    landed = first.exitCode != 0 || first.signal != 0;
  }
  const int64_t changedAtStop = ChangedRecords(table, stopped);
  std::cout << "[ STOP     ] signal " << c.signal << " asked at " << c.percent
            << " %: " << (landed ? "stopped the run" : "came after the end of the run") << ", " << changedAtStop
            << " records changed in the file at the stop\n";

  if (c.signal == SIGKILL && landed) {
    EXPECT_EQ(first.signal, SIGKILL) << first.err;
  } else if (landed) {
    // Stopped by its own handler: a record boundary, said on stderr.
    EXPECT_EQ(first.signal, 0) << "the interrupt was not handled";
    EXPECT_EQ(first.exitCode, 1) << first.err;
    EXPECT_EQ(first.out, "") << "an interrupted run has a result line";
    std::smatch said;
    if (std::regex_search(first.err, said, std::regex("interrompu après ([0-9]+)"))) {
      const int64_t visited = std::stoll(said[1]);
      std::cout << "[ STOP     ] stopped after record " << visited << " of " << kRecords << "\n";
      EXPECT_TRUE(ChangedExactlyBefore(table, stopped, visited))
          << "the file does not hold exactly the records before " << visited;
      if (changedAtStop > 0) {
        EXPECT_TRUE(DateIsToday(stopped)) << "an interrupted run left no date";
      }
    } else if (first.err.find("pas commencée") == std::string::npos) {
      ADD_FAILURE() << "the interruption is not said:\n" << first.err;
    }
  } else {
    EXPECT_EQ(first.exitCode, 0) << first.err;
  }
  if (reached && c.percent > 0 && c.percent < 90) {
    EXPECT_TRUE(landed) << "the stop came after the end of the run";
  }

  const ProcessResult second = RunProcess({RunArguments(path), state, std::chrono::seconds(60)});
  EXPECT_EQ(second.exitCode, 0) << "the second run failed (a lock left behind?):\n" << second.err;
  const std::string after = ReadBytes(path);
  EXPECT_EQ(after.size(), table.bytes.size());
  EXPECT_TRUE(after == ExpectedAfterRun(table, table.bytes, after)) << "the second run does not finish the job";
  // A stop after the last record was written but before the close dated the
  // header leaves the second run nothing to change, so nothing to date: the
  // header date is the one byte range allowed to differ.
  const bool allWrittenAtStop = stopped == ExpectedAfterRun(table, table.bytes, stopped);
  if (!allWrittenAtStop) {
    EXPECT_TRUE(DateIsToday(after));
  } else if (!DateIsToday(after)) {
    std::cout << "[ STOP     ] stopped between the last write and the date: the header keeps its old date\n";
  }

  const ProcessResult undo = RunProcess({{KORVANE_CLI, "--annuler", path.string()}, state, std::chrono::seconds(60)});
  EXPECT_EQ(undo.exitCode, 0) << undo.err;
  const bool original = ReadBytes(path) == table.bytes;
  EXPECT_TRUE(original) << "the undo did not give back the original table:\n" << undo.out << undo.err;
  std::cout << "[ UNDO     ] " << (original ? "original" : "NOT the original") << ": " << undo.out;
}

// An interrupt during the first of two tables: the first stops at a record
// boundary, the second is not begun (not a byte, not its date), and the
// command fails; running again does both.
TEST(InterruptedAmongTables, TheTablesAfterAreLeftAlone) {
  const DamagedCase& table = Directory();
  ScratchDir dir;
  const fs::path first = dir.Path() / "PREMIER.DBF";
  const fs::path second = dir.Path() / "SECOND.DBF";
  std::vector<std::string> arguments = RunArguments(first);
  arguments.push_back(second.string());
  bool landed = false;
  for (int attempt = 0; attempt < 10 && !landed; ++attempt) {
    WriteBytes(first, table.bytes);
    WriteBytes(second, table.bytes);
    const FileSnapshot secondBefore = Snapshot(second);
    Child run({arguments, {}, {}});
    const bool reached = WaitForByte(first.string(), TelAt(table, MatchingRecordFrom(table, kRecords / 4)), kNewDigit,
                                     run, std::chrono::seconds(30));
    run.Signal(SIGINT);
    const ProcessResult stopped = run.Finish();
    if (!reached || stopped.out.find(first.string()) != std::string::npos) continue;  // the first table ended first
    landed = true;
    EXPECT_EQ(stopped.exitCode, 1) << stopped.err;
    EXPECT_NE(stopped.err.find(first.string() + " : interrompu après"), std::string::npos) << stopped.err;
    EXPECT_NE(stopped.err.find(second.string() + " : pas commencée"), std::string::npos) << stopped.err;
    EXPECT_TRUE(secondBefore == Snapshot(second)) << "a table after the interrupt was touched";
  }
  ASSERT_TRUE(landed) << "the interrupt never came during the first table";
  const ProcessResult again = RunProcess({arguments, {}, std::chrono::seconds(60)});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  for (const fs::path& path : {first, second}) {
    const std::string after = ReadBytes(path);
    EXPECT_TRUE(after == ExpectedAfterRun(table, table.bytes, after)) << path << " is not finished";
  }
}

std::vector<StopCase> StopCases() {
  std::vector<StopCase> cases{{SIGKILL, -1}};
  for (const int signal : {SIGKILL, SIGINT, SIGTERM})
    for (const int percent : {2, 25, 50, 75, 95}) cases.push_back({signal, percent});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedRun, ::testing::ValuesIn(StopCases()), [](const auto& row) {
  const char* name = row.param.signal == SIGKILL ? "SIGKILL" : row.param.signal == SIGINT ? "SIGINT" : "SIGTERM";
  return std::string(name) + "_at_" + (row.param.percent < 0 ? std::string("once") : std::to_string(row.param.percent));
});

}  // namespace
}  // namespace trust
