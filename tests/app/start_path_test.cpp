// The window opened on a path from the command line, as a file manager
// starts it: offscreen, the window and the start-up function as main uses
// them.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <filesystem>
#include <string>
#include <vector>

#include "app/principal.h"
#include "app/start_path.h"
#include "platform/tbutton.h"
#include "platform/tdirectory_list_box.h"
#include "platform/tfile_list_box.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/scratch_dir.h"
#include "tools/dbf_writer.h"

namespace fs = std::filesystem;
using test_support::ScratchDir;

namespace {

// Writes a table without records, whose fields are all character fields 10 wide. The names are
// taken by value so that they can be moved out. ASSERT_TRUE returns from this function alone, so
// the caller goes on after a failure.
void WriteTable(const fs::path& path, std::vector<std::string> names) {
  dbf_writer::TableDesign design;
  for (std::string& name : names) design.fields.push_back({std::move(name), 'C', 10, 0});
  ASSERT_TRUE(dbf_writer::WriteFile(path, dbf_writer::EncodeTable(design, {})));
}

QStringList Fields(const QComboBox& list) {
  QStringList items;
  for (int i = 0; i < list.count(); ++i) items.append(list.itemText(i));
  return items;
}

class StartPathTest : public ::testing::Test {
 protected:
  // Lays out one file for each way a start path can turn out: a table in capitals, one in lower
  // case, text under a .dbf name, a real table under another extension, and a link to a table.
  StartPathTest() {
    fs::create_directory(dir / "annuaires");
    WriteTable(dir / "annuaires" / "ANNUAIRE.DBF", {"NOM", "TEL"});
    WriteTable(dir / "annuaires" / "autre.dbf", {"CODE"});
    test_support::WriteBytes(dir / "annuaires" / "faux.dbf", "du texte, pas une table\n");
    WriteTable(dir / "annuaires" / "table.dat", {"NOM"});
    fs::create_symlink(dir / "annuaires" / "ANNUAIRE.DBF", dir / "annuaires" / "lien.dbf");
    // Read in the body, once all members exist, to tell later whether the window moved.
    startedIn = window.DirectoryListBox1->Directory();
  }

  // value(0) gives an empty string when nothing was reported, so a check on it fails instead of
  // reading past the end.
  QString Message() const { return reporter.messages.value(0); }

  ScratchDir dir;
  // The reporter and its scope are declared before the window, so they are in place when it is
  // built and outlive it.
  RecordingReporter reporter;
  ScopedReporter scoped{reporter};
  TPrincipal window{96};
  fs::path startedIn;
};

TEST_F(StartPathTest, ATableStartsInItsDirectoryWithItSelectedAndItsFieldsListed) {
  OpenStartPath(window, dir / "annuaires" / "ANNUAIRE.DBF");
  EXPECT_EQ(window.DirectoryListBox1->Directory(), dir / "annuaires");
  EXPECT_EQ(window.FileListBox1->FileName(), dir / "annuaires" / "ANNUAIRE.DBF");
  EXPECT_EQ(Fields(*window.ListeChamps), (QStringList{"NOM", "TEL"}));
  // The digit lists start with nothing chosen; listing a table presets 0 and 7.
  EXPECT_EQ(window.PrefixeAvant->currentText(), QStringLiteral("0"));
  EXPECT_EQ(window.PrefixeApres->currentText(), QStringLiteral("7"));
  EXPECT_TRUE(window.Transferer->isEnabled());
  EXPECT_TRUE(reporter.messages.isEmpty());
}

TEST_F(StartPathTest, ARelativePathAndALinkAreOpenedAsTheyAreNamed) {
  // The current directory belongs to the whole process, so it is put back before the checks, where
  // a failure could no longer skip it.
  const fs::path before = fs::current_path();
  fs::current_path(dir / "annuaires");
  OpenStartPath(window, "../annuaires/autre.dbf");
  fs::current_path(before);
  // The relative path must come out absolute, with its ".." resolved.
  EXPECT_EQ(window.FileListBox1->FileName(), dir / "annuaires" / "autre.dbf");
  EXPECT_EQ(Fields(*window.ListeChamps), QStringList{"CODE"});

  OpenStartPath(window, dir / "annuaires" / "lien.dbf");
  EXPECT_EQ(window.FileListBox1->FileName(), dir / "annuaires" / "lien.dbf") << "selected under its own name";
  // These are the fields of ANNUAIRE.DBF, read through the link while the link's own name stays
  // selected.
  EXPECT_EQ(Fields(*window.ListeChamps), (QStringList{"NOM", "TEL"}));
  EXPECT_TRUE(reporter.messages.isEmpty());
}

TEST_F(StartPathTest, ADirectoryStartsInItWithNothingSelected) {
  // The same directory with and without a final slash. As paths the two compare unequal, so the
  // check on Directory() also proves that the slash is dropped.
  for (const fs::path& named : {dir / "annuaires", fs::path((dir / "annuaires").native() + "/")}) {
    OpenStartPath(window, named);
    EXPECT_EQ(window.DirectoryListBox1->Directory(), dir / "annuaires") << named;
    EXPECT_TRUE(window.FileListBox1->FileName().empty());
    EXPECT_EQ(window.ListeChamps->count(), 0);
    EXPECT_FALSE(window.Transferer->isEnabled());
  }
  EXPECT_TRUE(reporter.messages.isEmpty());
}

// The same words as a click on it: the window stays usable, nothing listed.
TEST_F(StartPathTest, AFileThatIsNoTableGetsTheMessageOfAClick) {
  // A second window makes the reference message by a selection, so the wording is not fixed here.
  TPrincipal clicked(96);
  clicked.DirectoryListBox1->SetDirectory(dir / "annuaires");
  // Selecting the row succeeds even though the file cannot be listed; the failure shows up as the
  // message.
  ASSERT_TRUE(clicked.FileListBox1->SelectFile("faux.dbf"));
  ASSERT_EQ(reporter.messages.size(), 1);
  const QString byClick = Message();
  // Emptied so that the single message counted below is the one from OpenStartPath.
  reporter.messages.clear();

  OpenStartPath(window, dir / "annuaires" / "faux.dbf");
  ASSERT_EQ(reporter.messages.size(), 1);
  EXPECT_EQ(Message(), byClick);
  EXPECT_EQ(window.DirectoryListBox1->Directory(), dir / "annuaires");
  EXPECT_EQ(window.ListeChamps->count(), 0);
  EXPECT_FALSE(window.Transferer->isEnabled());
}

TEST_F(StartPathTest, APathThatDoesNotExistIsNamedAndTheWindowStaysUsable) {
  struct Case {
    fs::path path;
    // Where the window must stand afterwards: in the file's directory if that exists, otherwise
    // where it was.
    fs::path startsIn;
  };
  for (const Case& c : {Case{dir / "annuaires" / "absent.dbf", dir / "annuaires"},
                        Case{dir / "nulle-part" / "absent.dbf", startedIn}}) {
    SCOPED_TRACE(c.path);
    reporter.messages.clear();
    // The first case leaves the window in "annuaires"; without this reset the second could not
    // show that the window stays put.
    window.DirectoryListBox1->SetDirectory(startedIn);
    OpenStartPath(window, c.path);
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(Message().contains(QString::fromStdString(c.path.native()))) << Message().toStdString();
    EXPECT_TRUE(Message().contains(QStringLiteral("ne peut pas être ouvert"))) << Message().toStdString();
    EXPECT_TRUE(Message().contains(QStringLiteral("introuvable"))) << Message().toStdString();
    EXPECT_EQ(window.DirectoryListBox1->Directory(), c.startsIn);
    EXPECT_FALSE(window.Transferer->isEnabled());
  }
}

TEST_F(StartPathTest, ATableNotNamedDbfIsNotOfferedAndSaysWhy) {
  // The content is a valid table, so the name alone causes the refusal.
  OpenStartPath(window, dir / "annuaires" / "table.dat");
  ASSERT_EQ(reporter.messages.size(), 1);
  EXPECT_TRUE(Message().contains(QString::fromStdString((dir / "annuaires" / "table.dat").native())));
  EXPECT_TRUE(Message().contains(QStringLiteral(".dbf")));
  EXPECT_TRUE(window.FileListBox1->FileName().empty());
  EXPECT_FALSE(window.Transferer->isEnabled());
}

TEST_F(StartPathTest, TheMessageWaitsForTheEventLoopSoItShowsOverTheWindow) {
  // A file that is no table is used because its message makes the moment of opening visible: none
  // on return, one after the event loop has run.
  OpenStartPathWhenShown(window, dir / "annuaires" / "faux.dbf");
  EXPECT_TRUE(reporter.messages.isEmpty());
  QCoreApplication::processEvents();
  EXPECT_EQ(reporter.messages.size(), 1);
}

TEST(StartPathArgumentTest, TheFirstArgumentOrNone) {
  // Writable arrays, since argv holds char* and a string literal is const.
  char program[] = "korvane";
  char table[] = "/tmp/ANNUAIRE.DBF";
  char other[] = "autre.dbf";
  char empty[] = "";
  {
    char* argv[] = {program, nullptr};
    EXPECT_EQ(StartPathArgument(1, argv), std::nullopt);
  }
  {
    char* argv[] = {program, table, other, nullptr};
    // Arguments after the first are ignored.
    EXPECT_EQ(StartPathArgument(3, argv), fs::path("/tmp/ANNUAIRE.DBF"));
  }
  {
    char* argv[] = {program, empty, nullptr};
    // An empty argument counts as none, not as an empty path.
    EXPECT_EQ(StartPathArgument(2, argv), std::nullopt);
  }
}

}  // namespace
