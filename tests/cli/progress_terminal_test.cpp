// The progress line and the detail lines as a terminal sees them:
// korvane-cli with its error stream, or its output, on a pseudo-terminal.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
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

namespace {

// Many one-byte records: a walk long enough for the line to be drawn, in a
// small file. No number begins with 0, so the walk writes nothing.
std::filesystem::path WriteManyRecords(const std::filesystem::path& path, uint32_t count) {
  dbf_writer::TableDesign design;
  design.fields = {{"TEL", 'C', 1, 0}};
  dbf_writer::StreamWriter writer(path, design, count);
  const dbf_writer::Record record{{"1"}};
  for (uint32_t i = 0; i < count; ++i) writer.Add(record);
  EXPECT_TRUE(writer.Finish());
  return path;
}

struct TerminalRun {
  clitest::CliResult result;
  std::string terminal;  // what the error stream showed
};

// Runs korvane-cli on `table`, its errors on a terminal, and holds it still
// for a while once its walk has begun, so that it runs long enough for the
// line to be drawn.
TerminalRun RunWithErrorsOnTerminal(const std::vector<std::string>& arguments, const std::filesystem::path& table) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  EXPECT_EQ(grantpt(master), 0);
  EXPECT_EQ(unlockpt(master), 0);
  clitest::CliProcess process(arguments, ptsname(master));

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!clitest::LockedElsewhere(table) && std::chrono::steady_clock::now() < deadline) {
  }
  process.Signal(SIGSTOP);
  std::this_thread::sleep_for(3 * cli::ProgressLine::kInterval);
  process.Signal(SIGCONT);

  // Read while the program runs, so that it never waits on a full terminal;
  // once it has ended and closed the terminal, a read fails.
  TerminalRun run;
  char buffer[4096];
  for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) {
    run.terminal.append(buffer, static_cast<size_t>(got));
  }
  close(master);
  run.result = process.Wait();
  return run;
}

TEST(ProgressOnTerminal, IsDrawnOverItselfAndWipedAtTheEnd) {
  test_support::ScratchDir folder;
  constexpr uint32_t kRecords = 3'000'000;
  const auto path = WriteManyRecords(folder / "LONGUE.DBF", kRecords);

  const TerminalRun run = RunWithErrorsOnTerminal({"--champ", "TEL", "--avant", "0", "--apres", "7", path.string()},
                                                  path);

  ASSERT_EQ(run.result.exitCode, 0) << run.terminal;
  EXPECT_EQ(run.result.out, path.string() + " : 3000000 enregistrements parcourus, 0 modifié\n")
      << "the result stays on the output, whole";
  const std::regex drawing("\r(LONGUE\\.DBF : ([0-9]+) % \\(([0-9]+)/3000000\\) *)");
  const std::string wipe = R"(\r +\r$)";
  EXPECT_TRUE(std::regex_search(run.terminal, std::regex(wipe)))
      << "the line is wiped once the table is done: " << run.terminal;
  int drawings = 0;
  for (auto it = std::sregex_iterator(run.terminal.begin(), run.terminal.end(), drawing); it != std::sregex_iterator();
       ++it) {
    ++drawings;
    EXPECT_EQ(std::stoll((*it)[2]), std::stoll((*it)[3]) * 100 / kRecords);
  }
  EXPECT_GT(drawings, 0) << run.terminal;
}

// What korvane-cli shows on its output when that is a terminal `columns`
// wide, line ends as the program wrote them.
std::string RunWithOutputOnTerminal(std::vector<std::string> arguments, unsigned short columns) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  EXPECT_EQ(grantpt(master), 0);
  EXPECT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  EXPECT_GE(terminal, 0);
  struct winsize size {};
  size.ws_col = columns;
  size.ws_row = 24;
  EXPECT_EQ(ioctl(terminal, TIOCSWINSZ, &size), 0);
  arguments.insert(arguments.begin(), KORVANE_CLI_PATH);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(terminal, STDOUT_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(terminal);
  std::string shown;
  char buffer[4096];
  for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<size_t>(got));
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  // The terminal turns each line end into a carriage return and a line feed.
  std::erase(shown, '\r');
  return shown;
}

TEST(DetailsOnTerminal, AreColumnsCutToItsWidth) {
  test_support::ScratchDir folder;
  const std::filesystem::path path = folder / "T.DBF";
  clitest::WriteTable(path, clitest::DirectoryDesign(), {{{"A", "45678901"}}, {{"B", "4567890123"}}, {{"C", "0145"}}});
  const std::string shown = RunWithOutputOnTerminal(
      {"--champ", "TEL", "--avant", "4", "--apres", "014", "--simulation", "--details", path.string()}, 40);
  EXPECT_THAT(shown, ::testing::HasSubstr("  n°  avant       après\n"
                                          "   1  45678901    0145678901\n"
                                          "   2  4567890123  ne tient pas : il fau…\n"))
      << "40 columns, the last one included";
}

}  // namespace
