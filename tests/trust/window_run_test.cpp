// The window's run under faults and contention: every fault point of a run
// through TransfererClick ends in a message that the transformation did not
// finish (never a silent success), the table keeps every byte a run may not
// touch and is free again afterwards; and while the window's run holds the
// table, korvane-cli and a nested listing are refused "in use".
#include <gtest/gtest.h>

#include <QComboBox>
#include <QStringList>
#include <QTimer>
#include <cerrno>
#include <filesystem>
#include <iostream>

#include "app/principal.h"
#include "feedback/tneatometer.h"
#include "platform/reporter.h"
#include "platform/tbutton.h"
#include "platform/tfile_list_box.h"
#include "tests/trust/process.h"
#include "tests/support/recording_reporter.h"
#include "tests/trust/table_access.h"
#include "tests/trust/trust_cases.h"
#include "tools/test_env.h"

namespace trust {
namespace {
namespace fs = std::filesystem;

// A window with the table listed and TEL, 0 and 7 chosen.
struct ReadyWindow {
  TPrincipal principal{120};
  RecordingReporter recorder;
  ScopedReporter scoped{recorder};

  explicit ReadyWindow(const fs::path& path) {
    principal.FileListBox1->SetDirectory(path.parent_path());
    EXPECT_TRUE(principal.FileListBox1->SelectFile(path.filename().string()));
    principal.ListeChamps->setCurrentIndex(principal.ListeChamps->findText("TEL"));
    EXPECT_EQ(principal.PrefixeAvant->currentText(), "0");
    EXPECT_EQ(principal.PrefixeApres->currentText(), "7");
    recorder.messages.clear();
  }
};

struct FaultCase {
  const char* name;
  test_env::Op op;
  int error;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class WindowFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(WindowFaults, EveryFaultPointIsReportedAndKeepsTheTable) {
  const FaultCase& fault = GetParam();
  // Three blocks of five records, the last one short.
  constexpr int64_t kBlockRecords = 5, kRecords = 2 * kBlockRecords + 3;
  const BuiltTable directory = DirectoryTable(kRecords);
  const DamagedCase table = HandledCase("three blocks", directory, kDirectoryTelField, kRecords);
  ScratchDir dir;
  const fs::path path = dir.Path() / "ANNUAIRE.DBF";
  WriteBytes(path, table.bytes);
  ReadyWindow window(path);
  window.principal.SetRunBlockBytes(static_cast<size_t>(kBlockRecords) * directory.recordLength);
  test_env::TestEnv env;
  window.principal.SetRunEnvironment(&env);
  int injected = 0;
  bool completed = false;
  for (int k = 1; !completed && k < 200; ++k) {
    SCOPED_TRACE("fault at call " + std::to_string(k));
    WriteBytes(path, table.bytes);
    window.recorder.messages.clear();
    env.FailCall(fault.op, k, fault.error);
    window.principal.TransfererClick();
    EXPECT_TRUE(window.principal.Transferer->isEnabled());
    EXPECT_TRUE(window.principal.Quitter->isEnabled());
    EXPECT_FALSE(window.principal.Progression->isVisible());
    const std::string after = ReadBytes(path);
    EXPECT_EQ(FirstUntouchableByteChanged(table, table.bytes, after), -1) << "a byte no run may touch changed";
    EXPECT_TRUE(LockIsFree(path));
    if (window.recorder.messages.isEmpty()) {
      EXPECT_TRUE(env.NextCallFails(fault.op, fault.error)) << "the fault was swallowed: the run looked done";
      EXPECT_EQ(after, ExpectedAfterRun(table, table.bytes, after));
      completed = true;
    } else {
      ++injected;
      const QString said = window.recorder.messages.join(" ");
      EXPECT_TRUE(said.contains(QString::fromStdString(path.string()))) << said.toStdString();
      // Not opened, left as it was, or said to be unfinished: never done.
      EXPECT_TRUE(said.contains("ne peut pas être ouvert") || said.contains("tel quel") ||
                  said.contains("n'est pas terminée"))
          << said.toStdString();
    }
  }
  window.principal.SetRunEnvironment(nullptr);
  EXPECT_TRUE(completed);
  std::cout << "[ FAULTS   ] window, " << fault.name << ": " << injected << " fault points, each reported\n";
}

INSTANTIATE_TEST_SUITE_P(Points, WindowFaults,
                         ::testing::Values(FaultCase{"open_EIO", test_env::Op::Open, EIO},
                                           FaultCase{"read_EIO", test_env::Op::Read, EIO},
                                           FaultCase{"write_ENOSPC", test_env::Op::Write, ENOSPC},
                                           FaultCase{"write_EIO", test_env::Op::Write, EIO},
                                           FaultCase{"sync_EIO", test_env::Op::Sync, EIO}),
                         [](const auto& row) { return std::string(row.param.name); });

// From inside the window's run (the first event it lets through): the
// command line and a nested listing of the same table are refused.
TEST(WindowHoldsTable, CommandLineAndNestedListingAreRefusedInUse) {
  const DamagedCase table = HandledCase("directory", DirectoryTable(2000), kDirectoryTelField, 2000);
  ScratchDir dir;
  const fs::path path = dir.Path() / "ANNUAIRE.DBF";
  WriteBytes(path, table.bytes);
  ReadyWindow window(path);

  bool ranInside = false;
  ProcessResult cli;
  ProcessResult listing;
  bool transfererEnabledInside = true;
  QTimer::singleShot(0, [&] {
    ranInside = true;
    cli = RunProcess(
        {{KORVANE_CLI, "--champ", "TEL", "--avant", "0", "--apres", "7", path.string()}, {}, std::chrono::seconds(20)});
    listing = RunProcess({{KORVANE_CLI, "--liste-champs", path.string()}, {}, std::chrono::seconds(20)});
    window.principal.FileListBox1->clearSelection();
    window.principal.FileListBox1->SelectFile(path.filename().string());
    transfererEnabledInside = window.principal.Transferer->isEnabled();
  });
  window.principal.TransfererClick();

  ASSERT_TRUE(ranInside) << "the run let no event through";
  for (const ProcessResult* result : {&cli, &listing}) {
    EXPECT_FALSE(result->timedOut);
    EXPECT_EQ(result->exitCode, 1) << result->out << result->err;
    EXPECT_EQ(result->out, "");
    EXPECT_NE(result->err.find("déjà ouverte"), std::string::npos) << result->err;
  }
  ASSERT_EQ(window.recorder.messages.size(), 1) << "the nested listing says the table is in use";
  EXPECT_TRUE(window.recorder.messages.front().contains("déjà ouverte"));
  EXPECT_FALSE(transfererEnabledInside) << "a nested listing let a second run start";
  EXPECT_TRUE(window.principal.Transferer->isEnabled());
  const std::string after = ReadBytes(path);
  EXPECT_EQ(after, ExpectedAfterRun(table, table.bytes, after)) << "the window's run did not finish as if alone";
  EXPECT_TRUE(LockIsFree(path));
}

}  // namespace
}  // namespace trust
