/*
 * Starts the current test again in a child process under another user when the parent is root, and
 * turns the child's exit code and output into checks of the parent's test. The child finds
 * kChildMark in its environment and runs the body itself. SetUp keeps the answer in where_, which
 * a body reads through RanInChild() before it does anything.
 */
#include "tests/trust/as_other_user.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/trust/process.h"

namespace trust {
namespace {
constexpr const char* kChildMark = "KORVANE_TRUST_OTHER_USER";
}

OtherUser RunAsOtherUser() {
  if (std::getenv(kChildMark) != nullptr || geteuid() != 0) return OtherUser::RunHere;
  const auto prefix = AsOtherUserPrefix();
  if (!prefix) return OtherUser::Impossible;

  // Needs a running test: outside one, there is no current test info.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  ProcessRequest request;
  request.argv = *prefix;
  request.argv.push_back(SelfExecutable());
  // Suite and test name together select this one row of a parameterized test.
  request.argv.push_back(std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name());
  // The other user keeps its runs' journals in a folder it can make.
  request.env = {std::string(kChildMark) + "=1", "TMPDIR=/tmp", "HOME=/tmp",
                 "XDG_STATE_HOME=/tmp/korvane-state-of-another-user"};
  request.timeout = std::chrono::seconds(60);
  const ProcessResult child = RunProcess(request);
  EXPECT_EQ(child.exitCode, 0) << "as nobody:\n" << child.out << child.err;
  // A filter that matched nothing would pass without running anything.
  EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out << child.err;
  return OtherUser::RanInChild;
}

void TrustCaseTest::SetUp() {
  // An empty `possible` means no condition. A skip in SetUp keeps the body from running.
  if (GetParam().possible && !GetParam().possible()) GTEST_SKIP() << "this case cannot be made on this machine";
  if (!GetParam().asOtherUser) return;
  where_ = RunAsOtherUser();
  if (where_ == OtherUser::Impossible) GTEST_SKIP() << "root, and setpriv is missing: cannot drop the permissions";
}

std::string CaseTestName(const ::testing::TestParamInfo<TrustCase>& row) { return TestName(row.param.name); }

}  // namespace trust
