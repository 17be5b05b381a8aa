// The window's face of the damaged-table cases: the listing
// (FileListBox1Change) and the run (TransfererClick) of each case, offscreen,
// with the messages caught by a recording reporter. A refusal names the
// table and the engine's reason and leaves the window as it was; nothing
// refused is written.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QStringList>
#include <filesystem>

#include "app/principal.h"
#include "feedback/tneatometer.h"
#include "platform/reporter.h"
#include "platform/tbutton.h"
#include "platform/tfile_list_box.h"
#include "tests/trust/as_other_user.h"
#include "tests/support/recording_reporter.h"
#include "tests/trust/trust_cases.h"

namespace trust {
namespace {
namespace fs = std::filesystem;

QStringList Items(const QComboBox& list) {
  QStringList items;
  for (int i = 0; i < list.count(); ++i) items.append(list.itemText(i));
  return items;
}

// The message names the table and says what the engine said is wrong.
void ExpectNamesTableAndReason(const QString& message, const fs::path& path, const TrustCase& c) {
  EXPECT_TRUE(message.contains(QString::fromStdString(path.string()))) << message.toStdString();
  for (const std::string& part : c.messageHas)
    EXPECT_TRUE(message.contains(QString::fromStdString(part)))
        << "« " << part << " » missing from: " << message.toStdString();
}

// A window whose last listing was of another, good table (so that what a
// refusal must leave alone is there to see), with other digits chosen
// since, and the case made beside that table.
struct Window {
  Window(const TrustCase& c, const fs::path& dir) : path(MakeBesideAnother(c, dir)), before(Snapshot(path)) {}

  // Selects the case in the file list, which lists it.
  bool ListCase() { return principal.FileListBox1->SelectFile("ANNUAIRE.DBF"); }

  TPrincipal principal{120};
  RecordingReporter recorder;
  ScopedReporter scoped{recorder};
  const fs::path path;
  const FileSnapshot before;  // the case as made

 private:
  // Lists AUTRE.DBF, then makes the case beside it under the name the file
  // list shows (a placeholder holds the name until then, so that a folder or
  // a FIFO, which the list does not show, can still be chosen).
  fs::path MakeBesideAnother(const TrustCase& c, const fs::path& dir) {
    WriteBytes(dir / "AUTRE.DBF", SampleTable().bytes);
    WriteBytes(dir / "ANNUAIRE.DBF", "");
    principal.FileListBox1->SetDirectory(dir);
    EXPECT_TRUE(principal.FileListBox1->SelectFile("AUTRE.DBF"));
    principal.PrefixeAvant->setCurrentIndex(3);
    principal.PrefixeApres->setCurrentIndex(4);
    fs::remove(dir / "ANNUAIRE.DBF");
    return c.make(dir);
  }
};

class DamagedWindow : public TrustCaseTest {};

TEST_P(DamagedWindow, ListingRefusesOrListsWithoutHarm) {
  if (RanInChild()) return;
  const TrustCase& c = GetParam();
  Window window(c, Dir());
  const fs::path& path = window.path;

  ASSERT_TRUE(window.ListCase());
  EXPECT_TRUE(window.before == Snapshot(path)) << "a listing touched the file";
  if (c.kind == dbf::ErrorKind::NotFound) {
    // No file at that path: nothing is said, and nothing of the table
    // listed before is left to run.
    EXPECT_TRUE(window.recorder.messages.isEmpty());
    EXPECT_TRUE(Items(*window.principal.ListeChamps).isEmpty()) << "the field list of the table before remained";
    EXPECT_FALSE(window.principal.Transferer->isEnabled());
    EXPECT_EQ(window.principal.PrefixeAvant->currentText(), "3");
    return;
  } else if (c.expect == Expect::Refused && !c.readOnly) {
    ASSERT_EQ(window.recorder.messages.size(), 1) << "one message box, no more";
    ExpectNamesTableAndReason(window.recorder.messages.front(), path, c);
    // Nothing of the table listed before is left to run on this one.
    EXPECT_TRUE(Items(*window.principal.ListeChamps).isEmpty()) << "the field list of the table before remained";
    EXPECT_FALSE(window.principal.Transferer->isEnabled());
    EXPECT_EQ(window.principal.PrefixeAvant->currentText(), "3");
    EXPECT_EQ(window.principal.PrefixeApres->currentText(), "4");
    return;
  } else {
    // Sound tables, and tables this user may only read: a listing only reads.
    EXPECT_TRUE(window.recorder.messages.isEmpty()) << window.recorder.messages.join("\n").toStdString();
    EXPECT_TRUE(Items(*window.principal.ListeChamps).contains("TEL"));
    EXPECT_EQ(window.principal.PrefixeAvant->currentText(), "0");
    EXPECT_EQ(window.principal.PrefixeApres->currentText(), "7");
  }
  EXPECT_TRUE(window.principal.Transferer->isEnabled());
}

// The run of each case, after its listing: a refused table gets one
// message naming it and is not written; a sound one is run to the end; the
// window is given back (meter hidden, Quitter enabled, Transferer as the
// listing left it) either way.
TEST_P(DamagedWindow, RunRefusesOrRunsWithoutHarm) {
  if (RanInChild()) return;
  const TrustCase& c = GetParam();
  Window window(c, Dir());
  const fs::path& path = window.path;
  const FileSnapshot& before = window.before;
  ASSERT_TRUE(window.ListCase());
  window.recorder.messages.clear();
  window.principal.ListeChamps->setCurrentIndex(window.principal.ListeChamps->findText("TEL"));
  window.principal.PrefixeAvant->setCurrentIndex(0);
  window.principal.PrefixeApres->setCurrentIndex(7);

  window.principal.TransfererClick();
  EXPECT_EQ(window.principal.Transferer->isEnabled(), window.principal.ListeChamps->count() > 0)
      << "the button follows the fields listed";
  EXPECT_TRUE(window.principal.Quitter->isEnabled());
  EXPECT_FALSE(window.principal.Progression->isVisible());
  if (c.kind == dbf::ErrorKind::NotFound) {
    EXPECT_TRUE(window.recorder.messages.isEmpty());
    EXPECT_TRUE(before == Snapshot(path));
  } else if (c.expect != Expect::Handled) {
    ASSERT_EQ(window.recorder.messages.size(), 1) << window.recorder.messages.join("\n").toStdString();
    ExpectNamesTableAndReason(window.recorder.messages.front(), path, c);
    EXPECT_TRUE(before == Snapshot(path)) << "a refused run touched the file";
  } else {
    EXPECT_TRUE(window.recorder.messages.isEmpty()) << window.recorder.messages.join("\n").toStdString();
    const std::string after = ReadBytes(path);
    EXPECT_EQ(after, ExpectedAfterRun(*c.table, before.bytes, after));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedWindow, ::testing::ValuesIn(TrustCases()), CaseTestName);

}  // namespace
}  // namespace trust
