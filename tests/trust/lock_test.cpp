// Contention for a table: whatever holds it (the engine in another process,
// or another program's bare flock or POSIX record lock), an open is refused
// "in use" at once and writes nothing; the lock goes with its holder,
// however the holder ends.
#include <gtest/gtest.h>

#include <filesystem>

#include "dbf/table.h"
#include "tests/trust/caught_run.h"
#include "tests/trust/cli_command.h"
#include "tests/trust/process.h"
#include "tests/trust/table_access.h"
#include "tests/trust/trust_cases.h"

namespace trust {
namespace {
namespace fs = std::filesystem;

// How a holder lets go of the table.
enum class Ending { InputClosed, Killed, Terminated, Crashed };

struct HolderCase {
  const char* mode;  // korvane_trust_lock_holder's MODE
  Ending ending;
};

// A holder that only reads (a shared flock, a POSIX read lock) keeps writers
// out but lets a listing, which only reads, in beside it.
bool HoldsForReading(const HolderCase& c) {
  return std::string(c.mode) == "flock-partage" || std::string(c.mode) == "posix-lecture";
}

std::string EndingName(Ending ending) {
  switch (ending) {
    case Ending::InputClosed: return "exits";
    case Ending::Killed: return "is_killed";
    case Ending::Terminated: return "is_terminated";
    case Ending::Crashed: return "crashes";
  }
  return "";
}

void PrintTo(const HolderCase& c, std::ostream* out) { *out << c.mode << ", " << EndingName(c.ending); }

class HeldTable : public ::testing::TestWithParam<HolderCase> {};

TEST_P(HeldTable, IsRefusedInUseUntilTheHolderEnds) {
  const HolderCase& c = GetParam();
  ScratchDir dir;
  const fs::path path = dir.Path() / "ANNUAIRE.DBF";
  WriteBytes(path, SampleTable().bytes);

  Child holder({{KORVANE_LOCK_HOLDER, c.mode, path.string()}, {}, {}});
  ASSERT_TRUE(holder.WaitForOutput("pret", std::chrono::seconds(10))) << holder.Finish().err;
  const FileSnapshot before = Snapshot(path);

  auto opened = OpenExclusive(path);
  ASSERT_FALSE(opened.has_value()) << "opened a table that " << c.mode << " holds";
  EXPECT_EQ(opened.error().kind, dbf::ErrorKind::InUse) << opened.error().message;
  const ProcessResult run = RunProcess({CliRunCommand(path), {}, std::chrono::seconds(20)});
  EXPECT_FALSE(run.timedOut) << "korvane-cli waited for the lock";
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(opened.error().message), std::string::npos) << run.err;
  for (const char* readOnly : {"--liste-champs", "--simulation"}) {
    SCOPED_TRACE(readOnly);
    const std::vector<std::string> arguments = std::string(readOnly) == "--simulation"
                                                   ? CliRunCommand(path, true)
                                                   : std::vector<std::string>{KORVANE_CLI, readOnly, path.string()};
    const ProcessResult cli = RunProcess({arguments, {}, std::chrono::seconds(20)});
    EXPECT_FALSE(cli.timedOut) << "korvane-cli waited for the lock";
    if (HoldsForReading(c)) {
      EXPECT_EQ(cli.exitCode, 0) << cli.out << cli.err;
    } else {
      EXPECT_EQ(cli.exitCode, 1) << cli.out << cli.err;
      EXPECT_EQ(cli.out, "");
      EXPECT_NE(cli.err.find(opened.error().message), std::string::npos) << cli.err;
    }
  }
  EXPECT_TRUE(before == Snapshot(path)) << "a refused open touched the file";

  switch (c.ending) {
    case Ending::InputClosed: holder.CloseInput(); break;
    case Ending::Killed: holder.Signal(SIGKILL); break;
    case Ending::Terminated: holder.Signal(SIGTERM); break;
    case Ending::Crashed: holder.Signal(SIGSEGV); break;
  }
  const ProcessResult ended = holder.Finish();
  EXPECT_FALSE(ended.timedOut);
  auto after = OpenExclusive(path);
  EXPECT_TRUE(after.has_value()) << "the lock outlived its holder: " << after.error().message;
}

std::vector<HolderCase> HolderCases() {
  std::vector<HolderCase> cases;
  for (const char* mode :
       {"moteur", "flock", "flock-partage", "posix-ecriture", "posix-lecture", "posix-enregistrement"}) {
    for (const Ending ending : {Ending::InputClosed, Ending::Killed, Ending::Terminated, Ending::Crashed}) {
      cases.push_back({mode, ending});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldTable, ::testing::ValuesIn(HolderCases()), [](const auto& row) {
  return TestName(std::string(row.param.mode) + "_" + EndingName(row.param.ending));
});

// The lock belongs to the file, not to the name it was opened by: a table
// held through one name is in use through a hard link and a symbolic link.
TEST(OtherNames, MeetTheSameLock) {
  ScratchDir dir;
  const fs::path path = dir.Path() / "ANNUAIRE.DBF";
  WriteBytes(path, SampleTable().bytes);
  fs::create_hard_link(path, dir.Path() / "COPIE.DBF");
  fs::create_symlink(path, dir.Path() / "LIEN.DBF");
  for (const char* held : {"ANNUAIRE.DBF", "COPIE.DBF", "LIEN.DBF"}) {
    Child holder({{KORVANE_LOCK_HOLDER, "moteur", (dir.Path() / held).string()}, {}, {}});
    ASSERT_TRUE(holder.WaitForOutput("pret", std::chrono::seconds(10))) << holder.Finish().err;
    for (const char* other : {"ANNUAIRE.DBF", "COPIE.DBF", "LIEN.DBF"}) {
      auto opened = OpenExclusive(dir.Path() / other);
      EXPECT_FALSE(opened.has_value()) << other << " opened while " << held << " is held";
    }
    holder.CloseInput();
    holder.Finish();
  }
}

// Two runs at once on one table: the first, caught part-way (stopped with
// SIGSTOP once its first block is written), holds the table; the second is
// refused "in use" at once and writes nothing; the first then goes on to the
// same result as if it had been alone.
TEST(TwoRuns, TheSecondIsRefusedInUseAndWritesNothing) {
  ScratchDir dir;
  const fs::path path = dir.Path() / "ANNUAIRE.DBF";
  const bool caught = WithCliRunCaughtPartWay(path, [&] {
    const FileSnapshot during = Snapshot(path);
    const ProcessResult second = RunProcess({CliRunCommand(path), {}, std::chrono::seconds(20)});
    EXPECT_FALSE(second.timedOut) << "the second run waited for the first";
    EXPECT_EQ(second.exitCode, 1) << second.out << second.err;
    EXPECT_EQ(second.out, "");
    EXPECT_NE(second.err.find("déjà ouverte"), std::string::npos) << second.err;
    EXPECT_TRUE(during == Snapshot(path)) << "the refused run touched the table";
  });
  EXPECT_TRUE(caught) << "the first run was never caught part-way";
}

}  // namespace
}  // namespace trust
