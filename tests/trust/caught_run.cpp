/*
 * Catches a child process in the middle of its writes, so that a test can act on the table while
 * the run holds it. The table is written afresh for each attempt, the child is stopped once a
 * watched byte has changed, and the lock is looked at before the callback runs.
 */
#include "tests/trust/caught_run.h"

#include <gtest/gtest.h>

#include "tests/trust/cli_command.h"
#include "tests/trust/process.h"
#include "tests/trust/table_access.h"
#include "tests/trust/trust_cases.h"

namespace trust {

bool WithRunCaughtPartWay(const DamagedCase& table, const std::filesystem::path& path,
                          const std::vector<std::string>& run, const std::function<void()>& whileHeld) {
  size_t firstMatch = 0;
  // The table must have a telOffset and at least one number starting with the old digit, as
  // nothing else ends this loop.
  while (table.bytes[table.headerLength + firstMatch * table.recordLength + *table.telOffset] != kOldDigit) {
    ++firstMatch;
  }
  // With a header of 193 bytes, records of 91 and TEL at 46, a first match at index 2 gives 193 +
  // 2 * 91 + 46 = 421.
  const size_t watched = table.headerLength + firstMatch * table.recordLength + *table.telOffset;
  for (int attempt = 0; attempt < 8; ++attempt) {
    WriteBytes(path, table.bytes);
    Child child({run, {}, {}});
    const bool seen = WaitForByte(path.string(), watched, kNewDigit, child, std::chrono::seconds(30));
    const bool stopped = child.Stop();
    // A run may write its last block and let go of the table before the
    // stop lands: caught too late, it holds nothing.
    if (!seen || !stopped || child.Ended() || LockIsFree(path)) {
      // A stopped process cannot end, so it is continued before Finish waits for it.
      child.Signal(SIGCONT);
      child.Finish();
      continue;
    }
    whileHeld();
    child.Signal(SIGCONT);
    const ProcessResult done = child.Finish(std::chrono::seconds(60));
    EXPECT_EQ(done.exitCode, 0) << done.err;
    const std::string after = ReadBytes(path);
    // EXPECT_TRUE keeps a failure from printing both tables whole.
    EXPECT_TRUE(after == ExpectedAfterRun(table, table.bytes, after)) << "the caught run's result is wrong";
    return true;
  }
  return false;
}

bool WithCliRunCaughtPartWay(const std::filesystem::path& path, const std::function<void()>& whileHeld) {
  constexpr int64_t kRecords = 300000;
  // Static, so the 300,000 records are built once per process.
  static const DamagedCase table = HandledCase("directory", DirectoryTable(kRecords), kDirectoryTelField, kRecords);
  return WithRunCaughtPartWay(table, path, CliRunCommand(path), whileHeld);
}

}  // namespace trust
