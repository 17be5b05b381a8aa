/*
 * Starts the command-line program as a child process and collects its exit status and output. The
 * constructor spawns it with input from /dev/null and output sent to files in the scratch folder;
 * Wait reaps it and then reads those files, which are complete only once it has ended.
 */
#include "cli_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace clitest {

CliProcess::CliProcess(const std::vector<std::string>& arguments, const std::filesystem::path& errorDevice)
    : errorsGathered_(errorDevice.empty()) {
  std::vector<std::string> argv_strings{KORVANE_CLI_PATH};
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // Pointers are taken only when the list of strings is complete, as growing the vector could move
  // the strings and leave the pointers dangling.
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  if (errorsGathered_) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorDevice.c_str(), O_RDWR | O_NOCTTY, 0);
  }
  const int failed = posix_spawn(&pid_, KORVANE_CLI_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot start korvane-cli");
}

CliProcess::~CliProcess() {
  // A child nobody waited for is killed and reaped before the scratch folder goes.
  if (!waited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void CliProcess::Signal(int signal) const { kill(pid_, signal); }

CliResult CliProcess::Wait() {
  int status = 0;
  // A signal caught by the test itself can interrupt the wait, which is then simply repeated.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  waited_ = true;
  CliResult result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = test_support::ReadBytes(folder_ / "out");
  if (errorsGathered_) result.err = test_support::ReadBytes(folder_ / "err");
  return result;
}

CliResult RunCli(const std::vector<std::string>& arguments) {
  CliProcess process(arguments);
  return process.Wait();
}

}  // namespace clitest
