// The window meets a table held elsewhere: by korvane-cli caught part-way
// through its run, by the engine in another process, or by another
// program's bare flock or POSIX lock. The listing is refused "in use" with a
// message naming the table, the window keeps what it showed, nothing is
// written, and once the holder is gone the listing works.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QStringList>
#include <filesystem>

#include "app/principal.h"
#include "platform/reporter.h"
#include "platform/tbutton.h"
#include "platform/tfile_list_box.h"
#include "tests/trust/caught_run.h"
#include "tests/trust/process.h"
#include "tests/support/recording_reporter.h"
#include "tests/trust/trust_cases.h"

namespace trust {
namespace {
namespace fs = std::filesystem;

// Lists the table and gives the messages the listing showed.
QStringList List(TPrincipal& principal, const fs::path& path) {
  RecordingReporter recorder;
  const ScopedReporter scoped(recorder);
  principal.FileListBox1->SetDirectory(path.parent_path());
  EXPECT_TRUE(principal.FileListBox1->SelectFile(path.filename().string()));
  return recorder.messages;
}

void ExpectRefusedInUse(const QStringList& messages, const fs::path& path) {
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages.front().contains(QString::fromStdString(path.string()))) << messages.front().toStdString();
  EXPECT_TRUE(messages.front().contains("déjà ouverte")) << messages.front().toStdString();
}

class WindowMeetsHolder : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowMeetsHolder, ListingIsRefusedInUseUntilTheHolderEnds) {
  ScratchDir dir;
  const fs::path path = dir.Path() / "ANNUAIRE.DBF";
  WriteBytes(path, SampleTable().bytes);
  Child holder({{KORVANE_LOCK_HOLDER, GetParam(), path.string()}, {}, {}});
  ASSERT_TRUE(holder.WaitForOutput("pret", std::chrono::seconds(10))) << holder.Finish().err;
  const FileSnapshot before = Snapshot(path);

  TPrincipal principal(120);
  if (std::string(GetParam()) == "posix-lecture") {
    // A holder that only reads keeps writers out, but a listing, which
    // only reads too, goes in beside it.
    EXPECT_TRUE(List(principal, path).isEmpty());
    EXPECT_EQ(principal.ListeChamps->count(), 3);
  } else {
    ExpectRefusedInUse(List(principal, path), path);
    EXPECT_EQ(principal.ListeChamps->count(), 0);
    EXPECT_FALSE(principal.Transferer->isEnabled());
  }
  EXPECT_TRUE(before == Snapshot(path));

  holder.Signal(SIGKILL);
  holder.Finish();
  principal.FileListBox1->clearSelection();
  EXPECT_TRUE(List(principal, path).isEmpty());
  EXPECT_EQ(principal.ListeChamps->count(), 3);
  EXPECT_TRUE(principal.Transferer->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Holders, WindowMeetsHolder,
                         ::testing::Values("moteur", "flock", "posix-ecriture", "posix-lecture",
                                           "posix-enregistrement"),
                         [](const auto& row) { return TestName(row.param); });

// korvane-cli, stopped (SIGSTOP) once its first block is written, holds
// the table: the window's listing is refused, and the run then finishes as
// if alone.
TEST(WindowMeetsCli, ListingDuringACommandLineRunIsRefusedInUse) {
  ScratchDir dir;
  const fs::path path = dir.Path() / "ANNUAIRE.DBF";
  const bool caught = WithCliRunCaughtPartWay(path, [&] {
    const FileSnapshot during = Snapshot(path);
    TPrincipal principal(120);
    ExpectRefusedInUse(List(principal, path), path);
    EXPECT_TRUE(during == Snapshot(path));
  });
  EXPECT_TRUE(caught) << "the run was never caught part-way";
}

}  // namespace
}  // namespace trust
