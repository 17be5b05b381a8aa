// The engine's face of the damaged-table cases: the open that the listing
// and the run make, and the prefix walk itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "dbf/prefix_walk.h"
#include "dbf/table.h"
#include "tests/trust/as_other_user.h"
#include "tests/trust/table_access.h"
#include "tests/trust/trust_cases.h"

namespace trust {
namespace {
namespace fs = std::filesystem;

// The digits come through a hook, here the same pair for each walk. Only `simulate` differs
// between calls, so a simulated and a real walk can be compared.
dbf::PrefixWalkReport Walk(const fs::path& path, bool simulate) {
  dbf::PrefixWalkHooks hooks;
  hooks.digits = [] { return dbf::PrefixDigits{std::string(1, kOldDigit), std::string(1, kNewDigit)}; };
  return dbf::RunPrefixWalk({path, "TEL", simulate}, hooks);
}

class DamagedEngine : public TrustCaseTest {};

TEST_P(DamagedEngine, RefusesOrHandlesWithoutHarm) {
  if (RanInChild()) return;
  const TrustCase& c = GetParam();
  const fs::path path = MakeCase();
  // Noted before any run, to be compared with the path's state at the end.
  const bool wasLink = fs::is_symlink(path);
  const FileSnapshot before = Snapshot(path);

  // `opened` holds the table until Close(), so each walk on a table that opened comes after a
  // Close(); otherwise it would meet the test's own lock.
  auto opened = OpenExclusive(path);
  if (c.expect == Expect::Refused) {
    // ASSERT, because error() may be read only when the open failed.
    ASSERT_FALSE(opened.has_value()) << "opened, with " << opened->Fields().size() << " fields";
    const dbf::Error& error = opened.error();
    if (c.kind) {
      EXPECT_EQ(error.kind, *c.kind) << error.message;
    }
    EXPECT_FALSE(error.message.empty());
    for (const std::string& part : c.messageHas)
      EXPECT_NE(error.message.find(part), std::string::npos) << "« " << part << " » missing from: " << error.message;

    // The walk must refuse with the same kind and message as the direct open, so that a listing
    // and a run give the user one reason.
    const dbf::PrefixWalkReport report = Walk(path, false);
    EXPECT_EQ(report.end, dbf::WalkEnd::Refused);
    ASSERT_TRUE(report.error.has_value());
    EXPECT_EQ(report.error->kind, error.kind);
    EXPECT_EQ(report.error->message, error.message);
    EXPECT_EQ(report.changed, 0);
    EXPECT_TRUE(before == Snapshot(path)) << "a refused file was touched";
    return;
  }

  ASSERT_TRUE(opened.has_value()) << opened.error().message;
  // The damage shows only to the walk: the open succeeds, then the walk must end as Damaged with
  // the file unchanged.
  if (c.expect == Expect::WalkRefused) {
    ASSERT_TRUE(opened->Close().has_value());
    const dbf::PrefixWalkReport report = Walk(path, false);
    EXPECT_EQ(report.end, dbf::WalkEnd::Refused);
    ASSERT_TRUE(report.error.has_value());
    EXPECT_EQ(report.error->kind, dbf::ErrorKind::Damaged);
    for (const std::string& part : c.messageHas)
      EXPECT_NE(report.error->message.find(part), std::string::npos)
          << "« " << part << " » missing from: " << report.error->message;
    EXPECT_TRUE(before == Snapshot(path)) << "a refused run wrote the file";
    return;
  }
  ASSERT_TRUE(c.table.has_value());
  EXPECT_EQ(opened->RecordCount(), c.table->records);
  ASSERT_TRUE(opened->FindField("TEL").has_value());
  // An exclusive open holds the file: a second one, here, is refused.
  auto second = OpenExclusive(path);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().kind, dbf::ErrorKind::InUse);
  // Opening through the link must lock the file behind it, so the resolved path has to be refused
  // as well.
  if (wasLink) {
    auto target = OpenExclusive(fs::canonical(path));
    ASSERT_FALSE(target.has_value()) << "the link's target is not locked";
    EXPECT_EQ(target.error().kind, dbf::ErrorKind::InUse);
  }
  ASSERT_TRUE(opened->Close().has_value());
  EXPECT_TRUE(before == Snapshot(path)) << "a listing wrote the file";

  // Simulated first, on the untouched table: after the real run the numbers it changed start with
  // 7, and a simulation would no longer count them.
  const dbf::PrefixWalkReport simulated = Walk(path, true);
  EXPECT_EQ(simulated.end, dbf::WalkEnd::Completed);
  EXPECT_TRUE(before == Snapshot(path)) << "a simulation wrote the file";

  const dbf::PrefixWalkReport report = Walk(path, false);
  ASSERT_EQ(report.end, dbf::WalkEnd::Completed) << (report.error ? report.error->message : "");
  // Visited counts all the table's records, changed just those rewritten, which must equal the
  // simulation's count.
  EXPECT_EQ(report.visited, c.table->records);
  EXPECT_EQ(report.changed, simulated.changed);
  const std::string after = ReadBytes(path);
  EXPECT_EQ(after, ExpectedAfterRun(*c.table, before.bytes, after));
  // A run that changed nothing is not held to today's date in the header.
  if (report.changed > 0) {
    EXPECT_TRUE(DateIsToday(after));
  }
  // The run must write through a link, not put a regular file in its place.
  EXPECT_EQ(fs::is_symlink(path), wasLink);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedEngine, ::testing::ValuesIn(TrustCases()), CaseTestName);

}  // namespace
}  // namespace trust
