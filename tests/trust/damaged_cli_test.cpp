// The command line's face of the damaged-table cases: korvane-cli lists and
// runs each one in a child process, which must end (never block), say what
// is wrong on its error stream, exit 1, and leave a refused file untouched.
#include <gtest/gtest.h>

#include <filesystem>

#include "dbf/table.h"
#include "tests/trust/as_other_user.h"
#include "tests/trust/process.h"
#include "tests/trust/trust_cases.h"

namespace trust {
namespace {
namespace fs = std::filesystem;

// Twenty seconds bound each call, so a blocked program comes back as timedOut instead of holding
// up the tests.
ProcessResult Cli(std::vector<std::string> arguments) {
  ProcessRequest request;
  request.argv = {KORVANE_CLI};
  request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
  request.timeout = std::chrono::seconds(20);
  return RunProcess(request);
}

ProcessResult CliRun(const fs::path& path) {
  return Cli(
      {"--champ", "TEL", "--avant", std::string(1, kOldDigit), "--apres", std::string(1, kNewDigit), path.string()});
}

// These are EXPECTs, so the caller's later checks still run and show the output.
void ExpectEndedByItself(const ProcessResult& result) {
  EXPECT_FALSE(result.timedOut) << "korvane-cli blocked";
  EXPECT_EQ(result.signal, 0) << "korvane-cli crashed:\n" << result.err;
}

// The path and each text of messageHas must be on the error stream; their order is free.
void ExpectSays(const ProcessResult& result, const TrustCase& c, const fs::path& path) {
  EXPECT_NE(result.err.find(path.string()), std::string::npos) << "the table is not named:\n" << result.err;
  for (const std::string& part : c.messageHas)
    EXPECT_NE(result.err.find(part), std::string::npos) << "« " << part << " » missing from:\n" << result.err;
}

class DamagedCli : public TrustCaseTest {};

TEST_P(DamagedCli, ListsAndRunsOrRefusesWithoutHarm) {
  // The child has already made and checked the case in its own folder.
  if (RanInChild()) return;
  const TrustCase& c = GetParam();
  const fs::path path = MakeCase();
  // One snapshot serves the whole test: the listing, the simulation and a refused run must each
  // leave the file equal to it.
  const FileSnapshot before = Snapshot(path);

  const ProcessResult listing = Cli({"--liste-champs", path.string()});
  ExpectEndedByItself(listing);
  EXPECT_TRUE(before == Snapshot(path)) << "a listing touched the file";
  // Looked at before `expect`, because a read-only case may list and simulate here and still have
  // its real run refused below.
  if (c.readOnly) {
    // Listing and simulating only read: the right to read is enough.
    EXPECT_EQ(listing.exitCode, 0) << listing.err;
    EXPECT_NE(listing.out.find("TEL"), std::string::npos) << listing.out;
    const ProcessResult simulated = Cli({"--simulation", "--champ", "TEL", "--avant", std::string(1, kOldDigit),
                                         "--apres", std::string(1, kNewDigit), path.string()});
    ExpectEndedByItself(simulated);
    EXPECT_EQ(simulated.exitCode, 0) << simulated.err;
    EXPECT_NE(simulated.out.find("seraient modifiés"), std::string::npos) << simulated.out;
    EXPECT_TRUE(before == Snapshot(path)) << "a simulation touched the file";
  } else if (c.expect == Expect::Refused) {
    EXPECT_EQ(listing.exitCode, 1) << listing.out << listing.err;
    EXPECT_EQ(listing.out, "");
    ExpectSays(listing, c, path);
  } else {
    // A WalkRefused case comes here too: its listing succeeds, and its refusal is checked on the
    // run.
    EXPECT_EQ(listing.exitCode, 0) << listing.err;
    EXPECT_NE(listing.out.find("TEL"), std::string::npos) << listing.out;
  }

  const ProcessResult run = CliRun(path);
  ExpectEndedByItself(run);
  // Refused and WalkRefused end alike for a real run: exit 1, no output, the reason on the error
  // stream.
  if (c.expect != Expect::Handled) {
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(run.out, "") << "a refused table has a result line";
    ExpectSays(run, c, path);
    EXPECT_TRUE(before == Snapshot(path)) << "a refused run touched the file";
    return;
  }
  // ASSERT stops the test here, as the lines below read c.table.
  ASSERT_TRUE(c.table.has_value());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // For four records the text sought is the path followed by " : 4"; what comes after the count is
  // not checked.
  EXPECT_NE(run.out.find(path.string() + " : " + std::to_string(c.table->records)), std::string::npos) << run.out;
  const std::string after = ReadBytes(path);
  EXPECT_EQ(after, ExpectedAfterRun(*c.table, before.bytes, after));
}

// CaseTestName names the rows, and the filter that starts a row again as another user is built
// from that name.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedCli, ::testing::ValuesIn(TrustCases()), CaseTestName);

}  // namespace
}  // namespace trust
