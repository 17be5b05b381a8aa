// korvane-cli where a terminal, a pipe or a limit of the session turns
// against it: hostile names on the terminal, an output whose reader is gone,
// a file size limit below the table's size. The program must never die of a
// signal, must say what happened in French, and must leave every table
// either done or as a stop between records leaves it.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "cli_process.h"
#include "table_files.h"
#include "tests/support/peer_table.h"

namespace {

using dbf_writer::Record;
using ::testing::HasSubstr;

struct Ended {
  int exitCode = -1;
  int signal = 0;
  std::string err;
};

// How the child's world differs from a shell's.
struct Setting {
  bool outputReaderGone = false;        // standard output: a pipe nobody reads any more
  std::optional<rlim_t> fileSizeLimit;  // ulimit -f, in bytes
};

// Runs korvane-cli with its standard error gathered in `errFile`; exec'd
// from a fork so that the limit and the pipe are the child's only.
Ended RunWith(const std::vector<std::string>& arguments, const Setting& setting, const std::filesystem::path& errFile) {
  int pipeEnds[2] = {-1, -1};
  if (setting.outputReaderGone) {
    if (pipe(pipeEnds) != 0) return {};
    // Closed before the fork, so that no copy of the reader is left open
    // anywhere while the child writes: otherwise, when the parent is slow to
    // close its own, the first line goes into the pipe and the run succeeds.
    close(pipeEnds[0]);
  }
  std::vector<std::string> strings{KORVANE_CLI_PATH};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, STDERR_FILENO);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, STDIN_FILENO);
    if (setting.outputReaderGone) {
      dup2(pipeEnds[1], STDOUT_FILENO);
    } else {
      const int out = open("/dev/null", O_WRONLY);
      dup2(out, STDOUT_FILENO);
    }
    // The parent test may ignore these; the program must not rely on it.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    if (setting.fileSizeLimit) {
      const rlimit limit{*setting.fileSizeLimit, *setting.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(KORVANE_CLI_PATH, argv.data());
    _exit(127);
  }
  if (setting.outputReaderGone) close(pipeEnds[1]);
  int status = 0;
  waitpid(child, &status, 0);
  Ended ended;
  if (WIFEXITED(status)) ended.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  ended.err = test_support::ReadBytes(errFile);
  return ended;
}

class CliSignals : public ::testing::Test {
 protected:
  std::filesystem::path Table(const std::string& name, size_t records) {
    std::vector<Record> rows;
    for (size_t i = 0; i < records; ++i) rows.push_back({{"Abonné " + std::to_string(i), i % 2 ? "0145" : "0299"}});
    const std::filesystem::path path = folder_ / name;
    clitest::WriteTable(path, clitest::DirectoryDesign(), rows);
    return path;
  }
  // Records whose TEL begins with `digit`.
  size_t Beginning(const std::filesystem::path& path, char digit) {
    size_t count = 0;
    for (const test_support::PeerRecord& record : test_support::ReadFieldWithShapelib(path, clitest::kTelField))
      count += !record.field.empty() && record.field[0] == digit;
    return count;
  }
  test_support::ScratchDir folder_;
};

TEST_F(CliSignals, AnOutputWhoseReaderIsGoneIsAnErrorAndEveryTableIsStillDone) {
  const auto first = Table("PREMIERE.DBF", 10);
  const auto second = Table("SECONDE.DBF", 10);
  const Ended ended = RunWith({"--champ", "TEL", "--avant", "0", "--apres", "7", first.string(), second.string()},
                              {.outputReaderGone = true, .fileSizeLimit = std::nullopt}, folder_ / "err");
  EXPECT_EQ(ended.signal, 0) << "died of a signal";
  EXPECT_EQ(ended.exitCode, 1) << ended.err;
  EXPECT_THAT(ended.err, HasSubstr("la sortie standard est fermée"));
  EXPECT_EQ(Beginning(first, '0'), 0u);
  EXPECT_EQ(Beginning(second, '0'), 0u) << "the second table was skipped";
}

TEST_F(CliSignals, AListingWhoseReaderIsGoneIsAnError) {
  const auto table = Table("ANNUAIRE.DBF", 3);
  const Ended ended = RunWith({"--liste-champs", table.string()},
                              {.outputReaderGone = true, .fileSizeLimit = std::nullopt}, folder_ / "err");
  EXPECT_EQ(ended.signal, 0) << "died of a signal";
  EXPECT_EQ(ended.exitCode, 1);
  EXPECT_THAT(ended.err, HasSubstr("la sortie standard est fermée"));
}

// Below the limit the writes go through; the first one past it fails. The
// table stays as a stop leaves it, the next table is done, and running
// again without the limit finishes the first.
TEST_F(CliSignals, AFileSizeLimitBelowTheTableIsAFailedWriteNotADeath) {
  const auto large = Table("GRANDE.DBF", 60000);  // about 2 MiB, two blocks
  const auto small = Table("PETITE.DBF", 10);
  const size_t matching = Beginning(large, '0');
  const std::vector<std::string> run = {"--champ", "TEL", "--avant",      "0",
                                        "--apres", "7",   large.string(), small.string()};

  const Ended limited = RunWith(run, {.fileSizeLimit = 256 * 1024}, folder_ / "err");
  EXPECT_EQ(limited.signal, 0) << "died of a signal";
  EXPECT_EQ(limited.exitCode, 1) << limited.err;
  EXPECT_THAT(limited.err,
              HasSubstr("GRANDE.DBF : L'écriture dans le fichier a échoué : le fichier dépasse la taille permise"));
  EXPECT_THAT(limited.err, HasSubstr("ulimit -f"));
  EXPECT_THAT(limited.err, HasSubstr("n'est pas terminée"));
  const size_t left = Beginning(large, '0');
  EXPECT_GT(left, 0u);
  EXPECT_LT(left, matching) << "nothing below the limit was written";
  EXPECT_EQ(Beginning(small, '0'), 0u) << "the next table was not done";

  const Ended again = RunWith(run, {}, folder_ / "err2");
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(Beginning(large, '0'), 0u);
  EXPECT_EQ(Beginning(large, '7'), matching);
}

// Names from every source the program prints: the file's name, the value
// of --champ echoed in a refusal, and a field's name read from the header.
TEST_F(CliSignals, NoControlOfAHostileNameReachesTheTerminal) {
  const std::string csi = "\xC2\x9B";           // U+009B, CSI on an 8-bit terminal
  const std::string override = "\xE2\x80\xAE";  // U+202E
  const std::string isolate = "\xE2\x81\xA6";   // U+2066
  const std::string hostile = "A" + csi + "2J" + override + isolate + "\x1B[31m\x7F";
  dbf_writer::TableDesign design = clitest::DirectoryDesign();
  design.fields.push_back({"B" + csi + "1", 'B', 8, 0});  // a binary field: refused by name in the message
  const std::filesystem::path path = folder_ / (hostile + ".DBF");
  clitest::WriteTable(path, design, {{{"Dupont", "0145", "75001", "12345678"}}});

  const struct {
    std::vector<std::string> arguments;
    const char* shows;  // how the hostile name must appear
  } runs[] = {
      // Names that are valid UTF-8 are read as UTF-8: C2 9B is CSI, escaped.
      {{"--liste-champs", path.string()}, "B?1 "},
      {{"--champ", "TEL", "--avant", "0", "--apres", "7", path.string()}, "A?2J???[31m?.DBF : "},
      {{"--champ", hostile, "--avant", "0", "--apres", "7", path.string()}, "champ « A?2J???[31m? »"},
      {{"--champ", "B" + csi + "1", "--avant", "0", "--apres", "7", path.string()}, "Le champ « B?1 »"},
      {{"--champ", "TEL", "--avant", csi, "--apres", "7", path.string()}, "pas « ? »"},
      {{"--inconnue" + csi}, "--inconnue?"},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.shows);
    const clitest::CliResult result = clitest::RunCli(run.arguments);
    for (const std::string& shown : {result.out, result.err}) {
      for (const std::string& control : {csi, override, isolate, std::string("\x1B"), std::string("\x7F")})
        EXPECT_EQ(shown.find(control), std::string::npos) << shown;
    }
    EXPECT_THAT(result.out + result.err, HasSubstr(run.shows));
  }
}

}  // namespace
