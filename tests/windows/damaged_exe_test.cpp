// The damaged and foreign tables of the trust corpus, written by Windows'
// own file calls and given to korvane-cli.exe: each refusal comes with its
// reason and leaves the file as it was; each consistent table is run with
// only the bytes a run may change changed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>

#include "dbf/table.h"
#include "tests/support/scratch_dir.h"
#include "tests/windows/child_process.h"
#include "tools/trust_corpus.h"

namespace trust {

// A case shows as its name in the test's messages.
void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }

}  // namespace trust

namespace {

using ::testing::HasSubstr;
using trust::DamagedCase;
using trust::Expect;

class DamagedExeTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedExeTest, IsRefusedUntouchedOrRunOnlyWhereItMay) {
  const DamagedCase& c = GetParam();
  test_support::ScratchDir dir;
  const auto path = dir / "table.dbf";
  test_support::WriteBytes(path, c.bytes);

  dbf::Context context = dbf::ProgramContext();
  {
    auto opened = context.Open(path);
    ASSERT_EQ(opened.has_value(), c.expect != Expect::Refused);
    if (!opened) {
      if (c.kind) {
        EXPECT_EQ(opened.error().kind, *c.kind) << opened.error().message;
      }
      for (const std::string& part : c.messageHas) EXPECT_THAT(opened.error().message, HasSubstr(part));
    }
  }
  if (c.expect == Expect::Handled && !c.telOffset) return;  // no TEL field to run on

  const wintest::ProgramResult run = wintest::RunProgram(
      wintest::KorvaneCli(), {L"--champ", L"TEL", L"--avant", L"0", L"--apres", L"7", path.native()}, dir.Path());
  ASSERT_FALSE(run.timedOut);
  const std::string after = test_support::ReadBytes(path);
  if (c.expect != Expect::Handled) {
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr("La table n'a pas été modifiée."));
    EXPECT_EQ(after, c.bytes);
    return;
  }
  EXPECT_EQ(run.exitCode, 0u) << run.err;
  ASSERT_EQ(after.size(), c.bytes.size());
  for (size_t at = 0; at < after.size(); ++at) {
    if (after[at] == c.bytes[at] || (at >= 1 && at <= 3)) continue;  // the date of last update
    const bool isTelStart = at >= c.headerLength && (at - c.headerLength) % c.recordLength == *c.telOffset &&
                            (at - c.headerLength) / c.recordLength < static_cast<uint64_t>(c.records);
    EXPECT_TRUE(isTelStart && c.bytes[at] == '0' && after[at] == '7') << "byte " << at << " changed";
  }
}

std::string CaseName(const ::testing::TestParamInfo<DamagedCase>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, DamagedExeTest, ::testing::ValuesIn(trust::DamagedCases()), CaseName);

}  // namespace
