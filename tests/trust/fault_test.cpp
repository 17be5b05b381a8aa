// Injected faults: for every k, the k-th open, read, write or sync of a run
// fails (EIO, ENOSPC). The run must say so (never a success), the table must
// hold each matching record's first byte old or new and every other byte as
// it was, and the lock must be gone afterwards. Both the engine's walk and
// korvane-cli's table loop (in this process, where the fault seam reaches)
// are driven through every fault point.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <optional>

#include "dbf/table.h"
#include "tests/trust/in_process_runs.h"
#include "tests/trust/table_access.h"
#include "tests/trust/trust_cases.h"
#include "tools/test_env.h"

namespace trust {
namespace {
namespace fs = std::filesystem;

struct FaultCase {
  const char* name;
  test_env::Op op;
  int error;
};

const FaultCase kFaults[] = {
    {"open_EIO", test_env::Op::Open, EIO},         {"read_EIO", test_env::Op::Read, EIO},
    {"read_ENOSPC", test_env::Op::Read, ENOSPC},   {"write_EIO", test_env::Op::Write, EIO},
    {"write_ENOSPC", test_env::Op::Write, ENOSPC}, {"sync_EIO", test_env::Op::Sync, EIO},
    {"sync_ENOSPC", test_env::Op::Sync, ENOSPC},
};

struct TableCase {
  const char* name;
  DamagedCase table;
  std::optional<size_t> blockBytes;  // the engine's block size; unset, its default
};

// One block, and several blocks (with the pass over the deletion flags):
// blocks of five records, the last one short.
std::vector<TableCase> Tables() {
  constexpr int64_t kBlockRecords = 5, kRecords = 2 * kBlockRecords + 3;
  const BuiltTable directory = DirectoryTable(kRecords);
  return {{"sample", HandledCase("sample", SampleTable(), kSampleTelField, 4), std::nullopt},
          {"three_blocks", HandledCase("three blocks", directory, kDirectoryTelField, kRecords),
           static_cast<size_t>(kBlockRecords) * directory.recordLength}};
}

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }
void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }

class Faults : public ::testing::TestWithParam<std::tuple<FaultCase, TableCase>> {};

TEST_P(Faults, EveryFaultPointFailsTheRunAndKeepsTheTable) {
  const auto& [fault, tableCase] = GetParam();
  const DamagedCase& table = tableCase.table;
  ScratchDir dir;
  const fs::path path = dir.Path() / "ANNUAIRE.DBF";
  int injected = 0;
  bool completed = false;

  for (int k = 1; !completed && k < 200; ++k) {
    for (const bool throughCli : {false, true}) {
      SCOPED_TRACE(std::string(throughCli ? "korvane-cli" : "engine") + ", fault at call " + std::to_string(k));
      WriteBytes(path, table.bytes);
      test_env::TestEnv env;
      env.FailCall(fault.op, k, fault.error);
      dbf::WalkEnd end = dbf::WalkEnd::Completed;
      if (throughCli) {
        const CliOutcome cli = InProcessCliRun(path, tableCase.blockBytes, &env);
        if (cli.status == 0) {
          EXPECT_NE(cli.out, "");
          end = dbf::WalkEnd::Completed;
        } else {
          EXPECT_EQ(cli.status, 1);
          EXPECT_EQ(cli.out, "") << "a failed table has a result line";
          EXPECT_NE(cli.err.find(path.string() + " : "), std::string::npos) << cli.err;
          // Either nothing was written, or the job is said to be unfinished.
          EXPECT_TRUE(cli.err.find("n'a pas été modifiée") != std::string::npos ||
                      cli.err.find("n'est pas terminée") != std::string::npos)
              << cli.err;
          end = dbf::WalkEnd::Failed;
        }
      } else {
        const dbf::PrefixWalkReport report = EngineRun(path, tableCase.blockBytes, &env);
        end = report.end;
        EXPECT_NE(report.end, dbf::WalkEnd::Interrupted);
        if (report.end != dbf::WalkEnd::Completed) {
          ASSERT_TRUE(report.error.has_value());
          EXPECT_FALSE(report.error->message.empty());
          EXPECT_LT(report.changed, table.records + 1);
        }
        if (report.end == dbf::WalkEnd::Refused) {
          EXPECT_EQ(ReadBytes(path), table.bytes) << "a refused run wrote the table";
        }
      }
      const std::string after = ReadBytes(path);
      EXPECT_EQ(FirstUntouchableByteChanged(table, table.bytes, after), -1) << "a byte no run may touch changed";
      EXPECT_TRUE(LockIsFree(path)) << "the table stayed locked after the failure";

      if (end == dbf::WalkEnd::Completed) {
        // Only once k is past the run's last such call: the fault is still
        // planned, and its next call takes it. A fault taken by a run that
        // still reported success would leave nothing to take.
        EXPECT_TRUE(env.NextCallFails(fault.op, fault.error)) << "the fault was swallowed: the run reported success";
        EXPECT_EQ(after, ExpectedAfterRun(table, table.bytes, after));
        completed = true;
      } else {
        ++injected;
      }
    }
  }
  EXPECT_TRUE(completed);
  std::cout << "[ FAULTS   ] " << fault.name << " on " << tableCase.name << ": " << injected / 2
            << " fault points, each injected in the engine's walk and in korvane-cli's loop, each a failure\n";
  RecordProperty("fault_points", injected);
}

INSTANTIATE_TEST_SUITE_P(Points, Faults,
                         ::testing::Combine(::testing::ValuesIn(kFaults), ::testing::ValuesIn(Tables())),
                         [](const auto& row) {
                           return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name;
                         });

}  // namespace
}  // namespace trust
