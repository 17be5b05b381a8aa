#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

// Runs the real korvane-cli, as a user's shell would.
namespace clitest {

struct CliResult {
  int exitCode = -1;  // -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// A korvane-cli started in the background, its output going to files in a
// scratch folder; its error stream goes to `errorDevice` instead when one is
// named (a terminal, say), and is then not gathered.
class CliProcess {
 public:
  explicit CliProcess(const std::vector<std::string>& arguments, const std::filesystem::path& errorDevice = {});
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  pid_t Pid() const { return pid_; }
  void Signal(int signal) const;
  // Waits for the end and gathers what the program wrote.
  CliResult Wait();

 private:
  test_support::ScratchDir folder_;
  bool errorsGathered_ = true;
  pid_t pid_ = -1;
  bool waited_ = false;
};

// Starts korvane-cli with `arguments` and waits for it.
CliResult RunCli(const std::vector<std::string>& arguments);

}  // namespace clitest
