/*
 * Drives the linked drive, directory and file lists over a real scratch directory and checks that
 * a choice in one reaches the next. A drive sets the directory list's directory, which in turn
 * refills the file list and leaves it without a selection. The tests act through rows, keys and
 * mouse clicks, then compare the resulting paths and signal counts. The last part tests, without
 * widgets, how the volume holding a path is found and how a volume is written out.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/tdirectory_list_box.h"
#include "platform/tdrive_combo_box.h"
#include "platform/tfile_list_box.h"
#include "platform/volumes.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

QStringList Texts(const QListWidget& list) {
  QStringList texts;
  for (int row = 0; row < list.count(); ++row) texts.append(list.item(row)->text());
  return texts;
}

// Three linked lists on a scratch directory holding tables, other files and
// sub-directories.
class FileListsTest : public ::testing::Test {
 protected:
  // The lists are linked before SetDirectory is called, so that this one call fills the file list
  // and selects the drive too.
  FileListsTest() {
    // Each file contains its own name, which lets a test prove which file it opened. The byte E9
    // is é in Latin-1 and is not valid UTF-8 here.
    for (const char* name : {"a.dbf", "B.DBF", "c.txt", "caf\xe9.dbf"}) test_support::WriteBytes(dir / name, name);
    fs::create_directories(dir / "sous" / "plus bas");
    test_support::WriteBytes(dir / "sous" / "ANNUAIRE.DBF", "annuaire");
    files = new TFileListBox(&window);
    files->SetMask("*.dbf");
    directories = new TDirectoryListBox(&window);
    directories->SetFileList(files);
    drives = new TDriveComboBox(&window);
    drives->SetDirList(directories);
    directories->SetDirectory(dir.Path());
    directories->resize(200, 200);
    window.show();
    // EXPECT and not ASSERT, because a fatal assertion returns from the function, which a
    // constructor does not allow.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  // Declared before the window and so destroyed after it: the lists are gone before the directory
  // they show.
  test_support::ScratchDir dir;
  QWidget window;
  TFileListBox* files;
  TDirectoryListBox* directories;
  TDriveComboBox* drives;
};

TEST_F(FileListsTest, TheFileListShowsTheTablesOnly) {
  // The mask ignores case, since "*.dbf" also lets B.DBF in, and so does the sorting, which puts
  // it between a and c. The text file and the sub-directory are left out.
  EXPECT_EQ(Texts(*files), (QStringList{"a.dbf", "B.DBF", "café.dbf"}));
  EXPECT_EQ(files->Directory(), dir.Path());
}

TEST_F(FileListsTest, FileNameIsTheFullPathOfTheSelectionOrEmpty) {
  EXPECT_TRUE(files->FileName().empty());
  // Attached once the fixture has filled the lists, so the count covers the selection below and
  // nothing earlier.
  QSignalSpy changes(files, &TFileListBox::Change);
  files->setCurrentRow(1);
  EXPECT_EQ(files->FileName(), dir / "B.DBF");
  EXPECT_EQ(changes.count(), 1);
}

// Row 2 is shown as "café.dbf", but writing that text back as UTF-8 would give two bytes for é and
// name no existing file. The path must therefore keep the original bytes, and opening it proves
// that it does.
TEST_F(FileListsTest, ANameThatIsNotUtf8IsFoundAgainByItsBytes) {
  files->setCurrentRow(2);
  const fs::path chosen = files->FileName();
  EXPECT_EQ(chosen.filename().native(), "caf\xe9.dbf");
  std::ifstream in(chosen);
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "caf\xe9.dbf");
}

TEST_F(FileListsTest, FocusAloneSelectsNoFile) {
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  files->setFocus();
  // Lets anything queued by the focus change run first, so that a late selection would be noticed.
  QApplication::processEvents();
  EXPECT_TRUE(files->FileName().empty());
}

// Down and Up move the selection in the file list as in the directory list,
// from none too: a lone table is selected by the first Down.
TEST_F(FileListsTest, DownAndUpSelectFilesFromNoneOn) {
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  struct Step {
    const char* folder;
    std::vector<Qt::Key> keys;
    const char* selected;
  };
  // From no selection, Up picks a row just as Down does. In the last row three Downs reach
  // café.dbf, the third table, and Up goes back to B.DBF.
  const Step steps[] = {
      {"sous", {Qt::Key_Down}, "ANNUAIRE.DBF"},
      {"sous", {Qt::Key_Up}, "ANNUAIRE.DBF"},
      {"", {Qt::Key_Down}, "a.dbf"},
      {"", {Qt::Key_Down, Qt::Key_Down}, "B.DBF"},
      {"", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}, "B.DBF"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.folder) + ", " + std::to_string(step.keys.size()) + " keys");
    // Opening a directory clears the selection, even when it is the one already shown, so each row
    // starts from none; the assertion below confirms it.
    directories->SetDirectory(dir / step.folder);
    files->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(files->FileName().empty());
    for (const Qt::Key key : step.keys) QTest::keyClick(files, key);
    EXPECT_EQ(files->FileName(), dir / step.folder / step.selected);
  }
}

TEST_F(FileListsTest, TheDirectoryListShowsAncestorsThenSubdirectories) {
  const QStringList texts = Texts(*directories);
  // Counts the path's components, the root included: /tmp/x has 3, shown in rows 0 to 2. The one
  // sub-directory makes it depth + 1 rows, and the current directory sits at depth - 1.
  const int depth = static_cast<int>(std::distance(dir.Path().begin(), dir.Path().end()));
  ASSERT_EQ(texts.size(), depth + 1);
  EXPECT_EQ(texts.front(), QStringLiteral("/"));
  EXPECT_EQ(texts[depth - 1], QString::fromStdString(dir.Path().filename().native()));
  EXPECT_EQ(texts.back(), QStringLiteral("sous"));
  EXPECT_EQ(directories->currentRow(), depth - 1) << "the current directory is selected";
  EXPECT_EQ(directories->ItemDirectory(0), fs::path("/"));
}

TEST_F(FileListsTest, EnterOpensTheSelectedDirectoryAndTheFileListFollows) {
  // A file is selected before the spy is attached, so the single change counted below is the loss
  // of that selection.
  files->setCurrentRow(0);
  QSignalSpy changes(files, &TFileListBox::Change);
  // Sub-directories follow the ancestors, so the last row is "sous".
  directories->setCurrentRow(directories->count() - 1);
  QTest::keyClick(directories, Qt::Key_Return);
  EXPECT_EQ(directories->Directory(), dir / "sous");
  EXPECT_EQ(Texts(*files), QStringList{"ANNUAIRE.DBF"});
  EXPECT_TRUE(files->FileName().empty()) << "a new directory leaves no file selected";
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(Texts(*directories).back(), QStringLiteral("plus bas"));
}

TEST_F(FileListsTest, DoubleClickOpensAnAncestor) {
  // Ancestors are listed from the root down, so the row above the current directory is its parent.
  const int parentRow = directories->currentRow() - 1;
  QListWidgetItem* parent = directories->item(parentRow);
  const QRect place = directories->visualItemRect(parent);
  QTest::mouseClick(directories->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
  // A real double click starts with a single one, which is why a press and release are sent first.
  // Positions are those of the viewport, the widget that receives the mouse.
  QTest::mouseDClick(directories->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
  EXPECT_EQ(directories->Directory(), dir.Path().parent_path());
}

TEST_F(FileListsTest, ASingleClickDoesNotOpen) {
  // The last row is a sub-directory that would open, so staying put is due to the single click.
  const QRect place = directories->visualItemRect(directories->item(directories->count() - 1));
  QTest::mouseClick(directories->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
  EXPECT_EQ(directories->Directory(), dir.Path());
}

TEST_F(FileListsTest, ItemsTakeTheHeightGivenOrTheStylesWithout) {
  EXPECT_GT(directories->visualItemRect(directories->item(0)).height(), 0);
  files->SetItemHeight(16);
  directories->SetItemHeight(16);
  // Item views may put off their layout, so pending events are run before the rows are measured.
  QApplication::processEvents();
  EXPECT_EQ(files->visualItemRect(files->item(0)).height(), 16);
  EXPECT_EQ(directories->visualItemRect(directories->item(0)).height(), 16);
}

TEST_F(FileListsTest, AnythingButADirectoryIsRefused) {
  // Neither a file nor a missing path is accepted: the call returns false and the directory shown
  // before stays.
  EXPECT_FALSE(directories->SetDirectory(dir / "a.dbf"));
  EXPECT_FALSE(directories->SetDirectory(dir / "absent"));
  EXPECT_EQ(directories->Directory(), dir.Path());
}

TEST_F(FileListsTest, TheDriveListSelectsTheVolumeHoldingTheDirectory) {
  ASSERT_FALSE(drives->Volumes().empty());
  // Mounted volumes differ from machine to machine, so the expected row is worked out from the
  // list the control itself holds.
  const int expected = VolumeHolding(drives->Volumes(), dir.Path());
  ASSERT_GE(expected, 0);
  EXPECT_EQ(drives->currentIndex(), expected);
  EXPECT_EQ(drives->Drive(), drives->Volumes()[static_cast<size_t>(expected)].root);
}

TEST_F(FileListsTest, ChoosingTheVolumeAlreadyHoldingTheDirectoryKeepsIt) {
  files->setCurrentRow(0);
  // Going to the volume's root here would lose both the directory and the selected file.
  drives->SetDrive(drives->Drive());
  EXPECT_EQ(directories->Directory(), dir.Path());
  EXPECT_EQ(files->FileName(), dir / "a.dbf");
}

TEST_F(FileListsTest, ChoosingAnotherVolumeOpensItsRoot) {
  const int root = VolumeHolding(drives->Volumes(), "/");
  ASSERT_GE(root, 0);
  // With the scratch directory on the root volume, choosing "/" would change no volume, which is
  // the case of the test above.
  if (root == drives->currentIndex()) GTEST_SKIP() << "the scratch folder lies on the root volume";
  files->setCurrentRow(0);
  drives->SetDrive("/");
  EXPECT_EQ(directories->Directory(), fs::path("/"));
  EXPECT_TRUE(files->FileName().empty());
}

// `expected` is an index into the list of volumes built in the test, and `name` becomes part of
// the generated test's name.
struct HoldingCase {
  const char* name;
  const char* path;
  int expected;
};

class VolumeHoldingTest : public ::testing::TestWithParam<HoldingCase> {};

TEST_P(VolumeHoldingTest, TheDeepestMountPointAboveThePath) {
  const std::vector<Volume> volumes = {{"/", {}}, {"/home", {}}, {"/home/jo/clef", QStringLiteral("CLEF")}};
  // /home/jo/clef/annuaires lies below all three mount points, and the longest wins: index 2.
  // /homework starts with the same letters as /home but is another component, so the root at index
  // 0 holds it.
  EXPECT_EQ(VolumeHolding(volumes, GetParam().path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, VolumeHoldingTest,
                         ::testing::Values(HoldingCase{"root", "/", 0}, HoldingCase{"under_root", "/tmp/x", 0},
                                           HoldingCase{"mount_point_itself", "/home", 1},
                                           HoldingCase{"under_nested_mount", "/home/jo/clef/annuaires", 2},
                                           HoldingCase{"name_prefix_is_not_a_parent", "/homework", 0}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(VolumeTextTest, NameInBracketsWhenThereIsOne) {
  EXPECT_EQ(VolumeText({"/media/clef", QStringLiteral("CLEF")}), QStringLiteral("/media/clef [CLEF]"));
  // Without a name the root stands alone, with no empty brackets after it.
  EXPECT_EQ(VolumeText({"/", {}}), QStringLiteral("/"));
}

}  // namespace
