/*
 * Checks how the main window lists a table's fields, using real widgets on tables written to a
 * scratch directory. Selecting a file in FileListBox1 starts a listing; the tests then compare the
 * visible result as one WindowState and look at the messages the recording reporter collected. The
 * fixture reads the directory before the test body runs, so a file written later gets a row only
 * after Update or SetDirectory. RefusedTableTest adds the steps shared by tables that cannot be
 * opened, and ReadingAsNobody makes file permissions count when the tests run as root.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QGuiApplication>
#include <QListWidget>
#include <QTest>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/field_list.h"
#include "app/principal.h"
#include "app/table_fields.h"
#include "other_process.h"
#include "platform/tbutton.h"
#include "platform/tdirectory_list_box.h"
#include "platform/tfile_list_box.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/scratch_dir.h"
#include "tools/dbf_writer.h"

namespace fs = std::filesystem;
using test_support::ScratchDir;

namespace {

dbf_writer::TableDesign Design(std::vector<std::string> names) {
  dbf_writer::TableDesign design;
  // The fields are all 12-character text fields, so a test needs to give only their names.
  for (std::string& name : names) design.fields.push_back({std::move(name), 'C', 12, 0});
  return design;
}

void WriteTable(const fs::path& path, std::vector<std::string> names) {
  const dbf_writer::TableDesign design = Design(std::move(names));
  std::vector<dbf_writer::Record> records(3);
  // The three records hold "00", "01" and "02" in every field, so the values all begin with the
  // preset digit 0.
  for (size_t r = 0; r < records.size(); ++r) records[r].values.assign(design.fields.size(), "0" + std::to_string(r));
  // A fatal assertion leaves only this helper; the calling test carries on.
  ASSERT_TRUE(dbf_writer::WriteFile(path, dbf_writer::EncodeTable(design, records)));
}

QStringList Items(const QComboBox& list) {
  QStringList items;
  for (int i = 0; i < list.count(); ++i) items.append(list.itemText(i));
  return items;
}

QStringList Items(const QListWidget& list) {
  QStringList items;
  for (int i = 0; i < list.count(); ++i) items.append(list.item(i)->text());
  return items;
}

// What a listing may change on the window.
struct WindowState {
  QStringList fields;
  // The position chosen in the field list, -1 when the list is empty.
  int field;
  // This and the next member are positions in the digit lists, not digits read from their text.
  int before;
  int after;
  bool transferEnabled;
  // Compares all the members, so one EXPECT_EQ covers everything a listing may change.
  bool operator==(const WindowState&) const = default;
};

// GoogleTest uses this operator to print a readable state when a comparison fails.
std::ostream& operator<<(std::ostream& out, const WindowState& s) {
  return out << s.fields.join(',').toStdString() << " [" << s.field << "] " << s.before << "->" << s.after
             << (s.transferEnabled ? " enabled" : " disabled");
}

// The window on a scratch directory holding the tables of the listing cases.
class FieldListingTest : public ::testing::Test {
 protected:
  FieldListingTest() {
    WriteTable(dir / "annuaire.dbf", {"NOM", "PRENOM", "TEL"});
    WriteTable(dir / "clients.dbf", {"CODE", "VILLE"});
    // The extension gets this file into the list although its content is plain text, so it is
    // refused only when opened.
    test_support::WriteBytes(dir / "faux.dbf", "Ceci n'est pas une table dBASE, seulement du texte.\n");
    fs::create_directory(dir / "sous");
    window.DirectoryListBox1->SetDirectory(dir.Path());
  }

  WindowState State() const {
    return {Items(*window.ListeChamps), window.ListeChamps->currentIndex(), window.PrefixeAvant->currentIndex(),
            window.PrefixeApres->currentIndex(), window.Transferer->isEnabled()};
  }

  void Select(const std::string& name) { ASSERT_TRUE(window.FileListBox1->SelectFile(name)) << name; }

  // Members are built in this order and destroyed in reverse: the reporter is there before the
  // window is created, and the window is gone before the directory object.
  ScratchDir dir;
  RecordingReporter reporter;
  ScopedReporter scoped{reporter};
  TPrincipal window{96};
};

TEST_F(FieldListingTest, FieldsInHeaderOrderFirstSelectedDigitsPresetButtonEnabled) {
  Select("annuaire.dbf");
  // First field selected, digit 0 before, digit 7 after, button enabled.
  EXPECT_EQ(State(), (WindowState{{"NOM", "PRENOM", "TEL"}, 0, 0, 7, true}));
  EXPECT_EQ(window.ListeChamps->currentText(), QStringLiteral("NOM"));
  EXPECT_EQ(window.PrefixeAvant->currentText(), QStringLiteral("0"));
  EXPECT_EQ(window.PrefixeApres->currentText(), QStringLiteral("7"));
  EXPECT_TRUE(reporter.messages.isEmpty());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor is gone";
}

TEST_F(FieldListingTest, ASecondTableReplacesTheWholeList) {
  Select("annuaire.dbf");
  Select("clients.dbf");
  EXPECT_EQ(Items(*window.ListeChamps), (QStringList{"CODE", "VILLE"}));
  EXPECT_EQ(window.ListeChamps->currentIndex(), 0);
}

TEST_F(FieldListingTest, TheNextListingSetsChosenDigitsBack) {
  Select("annuaire.dbf");
  // All three choices are moved off their presets, so a listing that kept one of them would be
  // noticed.
  window.PrefixeAvant->setCurrentIndex(4);
  window.PrefixeApres->setCurrentIndex(2);
  window.ListeChamps->setCurrentIndex(2);
  Select("clients.dbf");
  EXPECT_EQ(State(), (WindowState{{"CODE", "VILLE"}, 0, 0, 7, true}));
}

// What the window shows follows the folder and the table shown: a folder
// without a table, or a table gone since it was listed, leaves no field, no
// button to click and no line of an earlier run.
TEST_F(FieldListingTest, NothingStaysOfATableNoLongerShown) {
  // The 3 is the digit each round chooses below and must survive; the 7 is the preset left by
  // listing annuaire.dbf.
  const WindowState empty{{}, -1, 3, 7, false};
  struct Case {
    const char* name;
    std::function<void()> leave;
  };
  const Case cases[] = {
      {"a folder without a table", [&] { window.DirectoryListBox1->SetDirectory(dir / "sous"); }},
      {"a table removed, then clicked",
       [&] {
         // The file list is not refreshed after the removal, so its stale row can still be
         // selected.
         fs::remove(dir / "clients.dbf");
         Select("clients.dbf");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one window, so each round goes back to the parent directory and restores the
    // table that a case may remove.
    window.DirectoryListBox1->SetDirectory(dir.Path());
    WriteTable(dir / "clients.dbf", {"CODE", "VILLE"});
    window.FileListBox1->Update();
    Select("annuaire.dbf");
    window.PrefixeAvant->setCurrentIndex(3);
    // Puts up a result line so that its disappearance can be checked after leaving.
    window.ShowRunResult(QStringLiteral("annuaire.dbf : transformation annulée, 2 numéros remis."));
    c.leave();
    EXPECT_EQ(State(), empty);
    EXPECT_TRUE(window.RunResult().isEmpty()) << window.RunResult().toStdString();
    EXPECT_TRUE(window.Auteur->isVisibleTo(&window)) << "the credit line is back";
    // A table that has vanished clears the window without a message, unlike one that is present
    // but refused.
    EXPECT_TRUE(reporter.messages.isEmpty());
  }
}

TEST_F(FieldListingTest, AListingLeavesTheTableUntouchedAndUnlocked) {
  const fs::path table = dir / "annuaire.dbf";
  // Must come before the snapshot, which has to describe the file as the listing will find it.
  test_support::AgeModificationTime(table);
  const test_support::FileSnapshot before = test_support::Snapshot(table);
  Select("annuaire.dbf");
  EXPECT_EQ(test_support::Snapshot(table), before);
  // Asked of another process, because a lock held by this one need not stop its own opens.
  EXPECT_TRUE(AnotherProcessCanOpen(table)) << "the table is closed again";
}

TEST_F(FieldListingTest, AnIndexBesideTheTableIsNeitherOpenedNorChanged) {
  dbf_writer::TableDesign design = Design({"NOM", "TEL"});
  design.tableFlags = 0x01;  // a production index belongs to it
  // No records are needed: only the field names are checked.
  ASSERT_TRUE(dbf_writer::WriteFile(dir / "indexe.dbf", dbf_writer::EncodeTable(design, {})));
  // The index is one byte repeated 512 times, so the listing has to succeed without getting
  // anything useful from it.
  test_support::WriteBytes(dir / "indexe.mdx", std::string(512, '\x01'));
  test_support::AgeModificationTime(dir / "indexe.mdx");
  const test_support::FileSnapshot index = test_support::Snapshot(dir / "indexe.mdx");
  window.FileListBox1->Update();
  Select("indexe.dbf");
  EXPECT_EQ(Items(*window.ListeChamps), (QStringList{"NOM", "TEL"}));
  EXPECT_EQ(test_support::Snapshot(dir / "indexe.mdx"), index);
}

// A table that cannot be listed: the message names it and says why in the
// engine's words; the field list is emptied and Transformer disabled, so
// that nothing of the table listed before is left to run on this one. The
// digits stay as they were.
class RefusedTableTest : public FieldListingTest {
 protected:
  // Lists a good table first so that there is something to clear, then selects the refused one.
  // Digits 5 and 1 differ from the presets 0 and 7, so a reset would show up as a change.
  void ExpectRefused(const std::string& name, const std::string& engineReason) {
    Select("annuaire.dbf");
    window.PrefixeAvant->setCurrentIndex(5);
    window.PrefixeApres->setCurrentIndex(1);
    window.ListeChamps->setCurrentIndex(2);
    const WindowState listed = State();

    Select(name);
    EXPECT_EQ(State(), (WindowState{{}, -1, listed.before, listed.after, false}));
    EXPECT_TRUE(window.ListeChamps->currentText().isEmpty());
    // Fatal, because the lines below read the first message.
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(reporter.messages[0].contains(QString::fromStdString((dir / name).native()))) << "names the table";
    EXPECT_TRUE(reporter.messages[0].contains(QString::fromStdString(engineReason))) << "says why";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor is gone";
  }

  // The engine's own reason for refusing the table now.
  std::string EngineReason(const std::string& name) {
    // If the table opens after all, "(ouverte)" is returned rather than an empty text, which any
    // message would contain and so pass the check.
    const auto opened = OuvrirCodeBase().Open(dir / name);
    return opened ? std::string("(ouverte)") : opened.error().message;
  }
};

TEST_F(RefusedTableTest, AFileThatIsNotATable) {
  const std::string reason = EngineReason("faux.dbf");
  ExpectRefused("faux.dbf", reason);
  EXPECT_TRUE(reporter.messages[0].contains(QStringLiteral("ne peut pas être ouvert")));
}

TEST_F(RefusedTableTest, ATableHeldByAnotherProcess) {
  // Must outlive both calls below, so that the engine and the window are refused for the same
  // reason.
  const HeldByAnotherProcess holder(dir / "clients.dbf");
  ASSERT_TRUE(holder.Holding());
  const std::string reason = EngineReason("clients.dbf");
  ExpectRefused("clients.dbf", reason);
}

TEST_F(FieldListingTest, FieldNamesAreShownThroughCodePage1252AndKeepTheirBytes) {
  // 0xC9 is É in code page 1252. The escapes end where they should because N and L are not
  // hexadecimal digits.
  WriteTable(dir / "accents.dbf", {"PR\xc9NOM", "T\xc9L", "NOM"});
  window.FileListBox1->Update();
  Select("accents.dbf");
  EXPECT_EQ(Items(*window.ListeChamps), (QStringList{"PRÉNOM", "TÉL", "NOM"}));
  // The stored name is six bytes; É taken from the shown text as UTF-8 would make it seven.
  EXPECT_EQ(FieldNameBytes(*window.ListeChamps, 0), "PR\xc9NOM");
  EXPECT_EQ(FieldNameBytes(*window.ListeChamps, 1), "T\xc9L");
  EXPECT_EQ(FieldNameBytes(*window.ListeChamps, 2), "NOM");
}

TEST_F(FieldListingTest, NamesStoredAsUtf8AreShownAsTheyReadAndKeepTheirBytes) {
  // ИМЯ and ТЕЛЕФ, as a GIS program writes them: UTF-8 bytes, no .cpg.
  WriteTable(dir / "utf8.dbf", {"\xd0\x98\xd0\x9c\xd0\xaf", "\xd0\xa2\xd0\x95\xd0\x9b\xd0\x95\xd0\xa4"});
  window.FileListBox1->Update();
  Select("utf8.dbf");
  // Each Cyrillic letter takes two bytes, so the second name fills the ten bytes a dBASE field
  // name may have.
  EXPECT_EQ(Items(*window.ListeChamps), (QStringList{"ИМЯ", "ТЕЛЕФ"}));
  EXPECT_EQ(FieldNameBytes(*window.ListeChamps, 0), "\xd0\x98\xd0\x9c\xd0\xaf");
}

TEST_F(FieldListingTest, TableNamesThatAreNotUtf8OrHoldSpacesAndAccentsAreListedAndOpened) {
  // In the first name 0xE9 followed by a dot is not valid UTF-8; the second is valid, with spaces
  // and an upper-case extension.
  for (const std::string name : {"caf\xe9.dbf", "mon annuaire \xc3\xa9t\xc3\xa9.DBF"}) {
    SCOPED_TRACE(name);
    // The second field differs between the rounds, so a list left over from the first would be
    // caught.
    WriteTable(dir / name, {"VILLE", name.front() == 'c' ? "CAFE" : "ETE"});
    window.FileListBox1->Update();
    Select(name);
    EXPECT_EQ(window.FileListBox1->FileName(), dir / name);
    // value(1) gives an empty string if the list is too short, so the check fails instead of
    // reading out of range.
    EXPECT_EQ(Items(*window.ListeChamps).value(1), QString::fromLatin1(name.front() == 'c' ? "CAFE" : "ETE"));
  }
  EXPECT_TRUE(reporter.messages.isEmpty());
}

TEST_F(FieldListingTest, APathLongerThan255CharactersIsNotCut) {
  fs::path deep = dir.Path();
  // Six names of 50 characters with their separators add 306 characters, while each name alone
  // stays within the usual 255 limit.
  for (int level = 0; level < 6; ++level) deep /= std::string(50, static_cast<char>('a' + level));
  fs::create_directories(deep);
  WriteTable(deep / "annuaire.dbf", {"NUMERO"});
  ASSERT_GT(deep.native().size(), 255u);
  window.DirectoryListBox1->SetDirectory(deep);
  Select("annuaire.dbf");
  EXPECT_EQ(Items(*window.ListeChamps), QStringList{"NUMERO"});
  EXPECT_TRUE(reporter.messages.isEmpty());
}

// While it lives, this process is refused the directories that its owner
// cannot read: root reads any directory, so as root the process acts as
// nobody meanwhile (the scratch directory is opened to others' traversal).
class ReadingAsNobody {
 public:
  explicit ReadingAsNobody(const fs::path& scratch) {
    // An ordinary user is already subject to the permissions, so nothing is changed.
    if (geteuid() != 0) return;
    // Has to come before the switch of user, since nobody could not change the permissions of
    // root's directory.
    fs::permissions(scratch, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
    // Only the effective user changes; the real one stays root, which lets the destructor switch
    // back.
    dropped_ = seteuid(kNobody) == 0;
  }
  ~ReadingAsNobody() {
    if (dropped_) {
      EXPECT_EQ(seteuid(0), 0);
    }
  }
  // A copy would switch the user back a second time, perhaps while the first is still needed.
  ReadingAsNobody(const ReadingAsNobody&) = delete;
  ReadingAsNobody& operator=(const ReadingAsNobody&) = delete;
  // False means the process still acts as root, and a permission test would prove nothing.
  bool Refused() const { return geteuid() != 0; }

 private:
  static constexpr uid_t kNobody = 65534;
  bool dropped_ = false;
};

TEST_F(FieldListingTest, AnUnreadableDirectoryIsSaidAndTheListsStayOnTheLastReadableOne) {
  fs::create_directory(dir / "ferme");
  fs::permissions(dir / "ferme", fs::perms::none);
  // Read again so that the new directory gets a row.
  window.DirectoryListBox1->SetDirectory(dir.Path());
  int row = -1;
  for (int r = 0; r < window.DirectoryListBox1->count(); ++r) {
    // Rows are matched by full path, since the list also holds the steps leading down to the
    // directory.
    if (window.DirectoryListBox1->ItemDirectory(r) == dir / "ferme") row = r;
  }
  ASSERT_GE(row, 0) << "the unreadable directory is listed";
  Select("annuaire.dbf");
  const WindowState listed = State();

  {
    // The inner block ends the restriction before the checks and the cleanup of the scratch
    // directory.
    const ReadingAsNobody nobody(dir.Path());
    ASSERT_TRUE(nobody.Refused());
    // Opened as a user would: the item selected, then Enter.
    window.DirectoryListBox1->setCurrentRow(row);
    // Enter goes through keyPressEvent and OpenItem to SetDirectory, which refuses and refills the
    // rows.
    QTest::keyClick(window.DirectoryListBox1, Qt::Key_Return);
  }

  ASSERT_EQ(reporter.messages.size(), 1);
  EXPECT_EQ(reporter.messages[0], QStringLiteral("Le répertoire « %1 » ne peut pas être lu : vous n'avez pas le "
                                                 "droit d'en lire le contenu.")
                                      .arg(QString::fromStdString((dir / "ferme").native())));
  EXPECT_EQ(window.DirectoryListBox1->Directory(), dir.Path());
  // The row is looked up afresh because the refusal rebuilt the items; the path itself should be
  // selected again, not "ferme".
  const int current = window.DirectoryListBox1->currentRow();
  EXPECT_EQ(window.DirectoryListBox1->ItemDirectory(current), dir.Path()) << "the tree shows the unreadable one";
  EXPECT_TRUE(window.DirectoryListBox1->item(current)->isSelected());
  EXPECT_EQ(Items(*window.FileListBox1), (QStringList{"annuaire.dbf", "clients.dbf", "faux.dbf"}));
  // SetDirectory returned before reaching the file list, so the table selected earlier is still
  // selected.
  EXPECT_EQ(window.FileListBox1->FileName(), dir / "annuaire.dbf");
  EXPECT_EQ(State(), listed);
}

// A listing writes nothing: a table that its user may only read (a CD, a
// colleague's folder) is listed all the same.
TEST_F(FieldListingTest, ATableThatMayOnlyBeReadIsListed) {
  WriteTable(dir / "lecture.dbf", {"NOM", "TEL"});
  // Everyone may read and nobody may write, so the switched user can open the table for reading
  // alone.
  fs::permissions(dir / "lecture.dbf", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  window.DirectoryListBox1->SetDirectory(dir.Path());
  {
    // Root may write whatever the mode bits say, so the test means something only under another
    // user.
    const ReadingAsNobody nobody(dir.Path());
    Select("lecture.dbf");
  }
  // value(0) gives an empty string when there is no message, so building this text is harmless on
  // success.
  EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.messages.value(0).toStdString();
  EXPECT_EQ(Items(*window.ListeChamps), (QStringList{"NOM", "TEL"}));
}

TEST(FileListTest, ADirectoryWithTablesOtherFilesAndASubdirectoryListsTheTablesOnly) {
  ScratchDir dir;
  WriteTable(dir / "a.dbf", {"NOM"});
  WriteTable(dir / "B.DBF", {"NOM"});
  test_support::WriteBytes(dir / "c.txt", "texte");
  fs::create_directory(dir / "sous");
  TPrincipal window(96);
  window.DirectoryListBox1->SetDirectory(dir.Path());
  // The order ignores case: by byte value "B.DBF" would come before "a.dbf".
  EXPECT_EQ(Items(*window.FileListBox1), (QStringList{"a.dbf", "B.DBF"}));
  // Filling the list selects no table by itself.
  EXPECT_TRUE(window.FileListBox1->FileName().empty());
}

TEST(FileListTest, TheWindowStartsOnTheCurrentDirectory) {
  ScratchDir dir;
  WriteTable(dir / "ANNUAIRE.DBF", {"NOM"});
  const fs::path before = fs::current_path();
  // The directory is changed only while the window is built and is restored before the checks, so
  // a failed check cannot leave later tests in the scratch directory.
  fs::current_path(dir.Path());
  TPrincipal window(96);
  fs::current_path(before);
  EXPECT_EQ(window.DirectoryListBox1->Directory(), dir.Path());
  EXPECT_EQ(Items(*window.FileListBox1), QStringList{"ANNUAIRE.DBF"});
}

}  // namespace
