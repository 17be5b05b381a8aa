// The progress line as a terminal sees it: korvane-cli with its error stream
// on a pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "cli/progress_line.h"
#include "cli_process.h"
#include "table_files.h"

extern char** environ;

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

// Many one-byte records: a walk long enough for the line to be drawn, in a
// small file. No number begins with 0, so the walk writes nothing.
std::filesystem::path WriteManyRecords(const std::filesystem::path& path, uint32_t count) {
  dbf_writer::TableSpec spec;
  spec.fields = {{"TEL", 'C', 1, 0}};
  dbf_writer::StreamWriter writer(path, spec, count);
  const dbf_writer::Record record{{"1"}};
  for (uint32_t i = 0; i < count; ++i) writer.Add(record);
  EXPECT_TRUE(writer.Finish());
  return path;
}

struct TerminalRun {
  int exitCode = -1;
  std::string out;
  std::string terminal;
};

// Runs korvane-cli on `table`, its errors on a terminal, and holds it still
// for a while once its walk has begun, so that it runs long enough for the
// line to be drawn.
TerminalRun RunWithErrorsOnTerminal(const std::vector<std::string>& arguments,
                                    const std::filesystem::path& table,
                                    const std::filesystem::path& outFile) {
  TerminalRun run;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  EXPECT_EQ(grantpt(master), 0);
  EXPECT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);

  std::vector<std::string> argvStrings{KORVANE_CLI_PATH};
  argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, slave.c_str(), O_RDWR | O_NOCTTY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, KORVANE_CLI_PATH, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  const auto deadline = start + std::chrono::seconds(20);
  while (!clitest::LockedElsewhere(table) && std::chrono::steady_clock::now() < deadline) {
  }
  kill(pid, SIGSTOP);
  std::this_thread::sleep_for(3 * cli::ProgressLine::kInterval);
  kill(pid, SIGCONT);

  // Read while the program runs, so that it never waits on a full terminal.
  int status = 0;
  char buffer[4096];
  for (;;) {
    pollfd poller{master, POLLIN, 0};
    if (poll(&poller, 1, 10) > 0 && (poller.revents & POLLIN)) {
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) run.terminal.append(buffer, static_cast<size_t>(got));
      continue;
    }
    if (waitpid(pid, &status, WNOHANG) == pid) break;
  }
  for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) {
    run.terminal.append(buffer, static_cast<size_t>(got));
  }
  close(master);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = clitest::ReadFile(outFile);
  return run;
}

TEST(ProgressOnTerminal, IsDrawnOverItselfAndWipedAtTheEnd) {
  clitest::ScratchFolder folder;
  constexpr uint32_t kRecords = 3'000'000;
  const auto path = WriteManyRecords(folder / "LONGUE.DBF", kRecords);

  const TerminalRun run = RunWithErrorsOnTerminal(
      {"--champ", "TEL", "--avant", "0", "--apres", "7", path.string()}, path, folder / "out");

  ASSERT_EQ(run.exitCode, 0) << run.terminal;
  EXPECT_EQ(run.out, path.string() + " : 3000000 enregistrements parcourus, 0 modifié\n")
      << "the result stays on the output, whole";
  const std::regex drawing("\r(LONGUE\\.DBF : ([0-9]+) % \\(([0-9]+)/3000000\\) *)");
  const std::string wipe = R"(\r +\r$)";
  EXPECT_TRUE(std::regex_search(run.terminal, std::regex(wipe)))
      << "the line is wiped once the table is done: " << run.terminal;
  int drawings = 0;
  for (auto it = std::sregex_iterator(run.terminal.begin(), run.terminal.end(), drawing);
       it != std::sregex_iterator(); ++it) {
    ++drawings;
    EXPECT_EQ(std::stoll((*it)[2]), std::stoll((*it)[3]) * 100 / kRecords);
  }
  EXPECT_GT(drawings, 0) << run.terminal;
}

}  // namespace
