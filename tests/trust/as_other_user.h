#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/trust/trust_cases.h"

// Permission bits do not bind root. A test that needs them, run as root, runs
// itself again in a child as nobody (through setpriv) and takes its verdict.
namespace trust {

enum class OtherUser {
  RunHere,     // go on in this process: we are not root, or we are the child
  RanInChild,  // the child ran this test; its failures are this test's
  Impossible,  // root, and no way to become another user here
};

// Call at the start of a test that needs the permission bits to bind.
OtherUser RunAsOtherUser();

// A test over the trust cases: a case that needs the permission bits runs
// again as another user (or is skipped when it cannot); the body then has
// nothing left to do here.
class TrustCaseTest : public ::testing::TestWithParam<TrustCase> {
 protected:
  void SetUp() override;
  bool RanInChild() const { return where_ == OtherUser::RanInChild; }
  // The test's own folder, where the case is made.
  const std::filesystem::path& Dir() const { return dir_.Path(); }
  // Makes the case in Dir() and gives the path the program is handed.
  std::filesystem::path MakeCase() const { return GetParam().make(Dir()); }

 private:
  OtherUser where_ = OtherUser::RunHere;
  SharedScratchDir dir_;
};

// gtest's name for a row of the trust cases.
std::string CaseTestName(const ::testing::TestParamInfo<TrustCase>& row);

}  // namespace trust
