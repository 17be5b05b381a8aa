// The window's platform layer as Windows gives it (run under wine, offscreen):
// UTF-16 names listed and transformed, drive letters with a current
// directory each, the registry's hint font and the system's tooltip colours,
// and the icon and version resource carried by korvane.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>
#include <algorithm>
#include <optional>
#include <span>

#include "app/principal.h"
#include "app/version.h"
#include "balloon/system_hint_settings.h"
#include "platform/file_names.h"
#include "platform/status_font.h"
#include "platform/tdirectory_list_box.h"
#include "platform/tdrive_combo_box.h"
#include "platform/tfile_list_box.h"
#include "platform/tooltip_colors.h"
#include "platform/volumes.h"
#include "tests/support/recording_reporter.h"
#include "tests/dbf/fixtures.h"
#include "tests/support/scratch_dir.h"
#include "tests/windows/child_process.h"

namespace fs = std::filesystem;

namespace {

const fs::path kAccentedTable = fs::path(u8"Répertoire téléphonique.dbf");

// The texts come in row order, so front() and back() of the result are the top and bottom rows of
// the list.
QStringList Texts(const QListWidget& list) {
  QStringList texts;
  for (int row = 0; row < list.count(); ++row) texts.append(list.item(row)->text());
  return texts;
}

// A failed ASSERT returns from this function only: the caller goes on, with the failure recorded.
void Hide(const fs::path& path) { ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN)); }

// A folder with one visible table, one visible subdirectory and a hidden twin of each kind, so
// that a listing which ignores the hidden attribute shows one name too many.
class WindowsNamesTest : public ::testing::Test {
 protected:
  WindowsNamesTest() {
    // Two numbers begin with 0, one of them in a deleted record, and one begins with 4: a run from
    // 0 to 7 must change the first and third records and leave the second.
    dbf_test::WriteTable(dir.Path() / kAccentedTable, dbf_test::DirectoryDesign(),
                         {dbf_test::Person("Dupont", "0145678912"), dbf_test::Person("Martin", "4523678912"),
                          dbf_test::Person("Durand", "0612345678", true)});
    test_support::WriteBytes(dir / "notes.txt", "x");
    test_support::WriteBytes(dir / "CACHE.DBF", "x");
    Hide(dir / "CACHE.DBF");
    fs::create_directory(dir.Path() / fs::path(u8"Été"));
    fs::create_directory(dir / "cache");
    Hide(dir / "cache");
  }
  test_support::ScratchDir dir;
};

TEST_F(WindowsNamesTest, ListsUtf16NamesAndLeavesHiddenOnesOut) {
  // CACHE.DBF is missing because it is hidden, not because of its capitals: the mask matches ASCII
  // letters in either case, as the upper-case name below shows.
  EXPECT_EQ(MatchingFileNames(dir.Path(), "*.dbf"), std::vector<NativeName>{kAccentedTable.native()});
  EXPECT_EQ(SubdirectoryNames(dir.Path()), std::vector<NativeName>{fs::path(u8"Été").native()});
  EXPECT_TRUE(MatchesMask(std::wstring_view(L"R\u00c9PERTOIRE.DBF"), "*.dbf"));
  EXPECT_FALSE(MatchesMask(std::wstring_view(L"\u00e9t\u00e9.dbf"), "\xc9t\xc9.dbf")) << "no case folding above ASCII";
}

TEST(WindowsPathsTest, TheDirectoryListStepsFromTheDriveRoot) {
  // The root comes first, then one longer path for each step down to the directory itself. A bare
  // root gives a list of one.
  EXPECT_EQ(PathFromRoot(L"C:\\Annuaires\\\u00c9t\u00e9"),
            (std::vector<fs::path>{L"C:\\", L"C:\\Annuaires", L"C:\\Annuaires\\\u00c9t\u00e9"}));
  EXPECT_EQ(PathFromRoot(L"C:\\"), std::vector<fs::path>{L"C:\\"});
  // The ".." takes "b" away with it, and the trailing separator goes too.
  EXPECT_EQ(NormalDirectory(L"C:\\a\\b\\..\\c\\"), fs::path(L"C:\\a\\c"));
}

TEST_F(WindowsNamesTest, TheWindowListsAndTransformsATableWhoseNameHoldsAccents) {
  // The reporter is declared before the window and so outlives it. It collects the messages, and
  // the run is expected to leave it empty.
  RecordingReporter reporter;
  ScopedReporter scoped{reporter};
  TPrincipal window{96};
  window.DirectoryListBox1->SetDirectory(dir.Path());
  window.show();
  EXPECT_EQ(Texts(*window.FileListBox1), QStringList{QStringLiteral("Répertoire téléphonique.dbf")});
  // The list begins with the drive's root and ends with the subdirectories of the current folder.
  // The last row also shows that the hidden "cache" is left out.
  EXPECT_EQ(Texts(*window.DirectoryListBox1).front(), QStringLiteral("C:\\"));
  EXPECT_EQ(Texts(*window.DirectoryListBox1).back(), QStringLiteral("Été"));

  const fs::path table = dir.Path() / kAccentedTable;
  // Read before the click, since the expected bytes are built from the table as it was.
  const std::string before = test_support::ReadBytes(table);
  ASSERT_TRUE(window.FileListBox1->SelectFile(kAccentedTable.native()));
  EXPECT_EQ(window.FileListBox1->FileName(), table);
  // findText gives -1 when there is no such field; the check below then stops the test before
  // anything is run on the wrong field.
  window.ListeChamps->setCurrentIndex(window.ListeChamps->findText(QStringLiteral("TEL")));
  ASSERT_EQ(window.ListeChamps->currentText(), QStringLiteral("TEL"));
  window.TransfererClick();
  // The run may outlast the click. qWaitFor keeps the event loop turning while it waits, for 20
  // seconds at most, and the file is compared only once the run is over.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Running(); }, 20000));
  EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.messages.join(u'\n').toStdString();

  // Byte for byte: the first TEL digit of the two records that began with 0
  // (the deleted one included) and the header's date, which is the day's.
  std::string expected = before;
  const size_t header = dbf_writer::HeaderLength(dbf_test::DirectoryDesign());
  const size_t record = dbf_writer::RecordLength(dbf_test::DirectoryDesign());
  // One byte of deletion mark and 45 bytes of fields come before TEL, so it starts at byte 46 of
  // each record, counted from 0.
  const size_t tel = 1 + 25 + 20;
  expected[header + 0 * record + tel] = '7';
  expected[header + 2 * record + tel] = '7';
  SYSTEMTIME today{};
  GetLocalTime(&today);
  // Bytes 1 to 3 of the header are the year less 1900, the month and the day, one byte each: 2024
  // is stored as 124. The date is the local one.
  expected.replace(
      1, 3, {static_cast<char>(today.wYear - 1900), static_cast<char>(today.wMonth), static_cast<char>(today.wDay)});
  EXPECT_EQ(test_support::ReadBytes(table), expected);
}

// The drives are the letters; each keeps the directory it was left in.
class DrivesTest : public ::testing::Test {
 protected:
  // The remembered directories are kept outside the two widgets, so they are cleared for each
  // test; otherwise a drive could come back to a folder chosen by an earlier one.
  DrivesTest() {
    ForgetVolumeDirectories();
    directories.resize(300, 200);
    drives.SetDirList(&directories);
  }
  // The letter must be given as a capital, since only the drive's side is converted. The result is
  // -1 when the system has no such drive.
  int IndexOf(wchar_t letter) const {
    for (size_t i = 0; i < drives.Volumes().size(); ++i)
      if (towupper(drives.Volumes()[i].root.native().front()) == letter) return static_cast<int>(i);
    return -1;
  }
  // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
  // user, so the signal is sent by hand.
  void Choose(wchar_t letter) {
    const int index = IndexOf(letter);
    ASSERT_GE(index, 0);
    drives.setCurrentIndex(index);
    emit drives.activated(index);
  }
  test_support::ScratchDir dir;
  // The drive box holds a pointer to this list. Members are destroyed in reverse order, so the box
  // goes before the list it points to.
  TDirectoryListBox directories{nullptr};
  TDriveComboBox drives{nullptr};
};

TEST_F(DrivesTest, TheLettersOfTheSystemWithTheirNames) {
  const std::vector<Volume>& volumes = drives.Volumes();
  ASSERT_GE(IndexOf(L'C'), 0);
  EXPECT_EQ(volumes[static_cast<size_t>(IndexOf(L'C'))].root, fs::path(L"C:\\"));
  EXPECT_TRUE(std::ranges::is_sorted(volumes, {}, &Volume::root));
  EXPECT_TRUE(drives.itemText(IndexOf(L'C')).startsWith(QStringLiteral("c:")));
  // The root is stored as "C:\", the path asked about begins with a small c, and they still have
  // to meet. A network path has no letter and belongs to no volume.
  EXPECT_EQ(VolumeHolding(volumes, fs::path(L"c:\\Windows")), IndexOf(L'C')) << "drive letters in either case";
  EXPECT_EQ(VolumeHolding(volumes, fs::path(L"\\\\serveur\\partage")), -1);
}

TEST_F(DrivesTest, EachDriveComesBackToItsOwnCurrentDirectory) {
  // Wine maps Z: to the Unix root, where the tests run; drive C holds the
  // temporary folder.
  ASSERT_GE(IndexOf(L'C'), 0);
  ASSERT_GE(IndexOf(L'Z'), 0);
  // The current directory must be on Z and the scratch folder on C. If C were the current drive,
  // its directory would be the process's own and not the one set in the variable below.
  ASSERT_EQ(towupper(fs::current_path().native().front()), L'Z');
  ASSERT_EQ(towupper(dir.Path().native().front()), L'C');
  fs::create_directory(dir / "sous");
  // Where Windows keeps the current directory of a drive that is not the
  // current one.
  ASSERT_TRUE(SetEnvironmentVariableW(L"=C:", L"C:\\windows"));

  // A directory set in the list moves the drive box as well, so the two agree before a drive is
  // chosen.
  directories.SetDirectory(fs::path(L"Z:\\usr"));
  EXPECT_EQ(drives.currentIndex(), IndexOf(L'Z'));
  // Drive C has not been visited yet in this test, so its directory can only come from the "=C:"
  // variable.
  Choose(L'C');
  EXPECT_EQ(directories.Directory(), fs::path(L"C:\\windows")) << "drive C's own current directory";
  directories.SetDirectory(dir / "sous");
  Choose(L'Z');
  EXPECT_EQ(directories.Directory(), fs::path(L"Z:\\usr"));
  EXPECT_EQ(drives.currentIndex(), IndexOf(L'Z'));
  // Drive C was left in "sous" in the meantime, and that folder now takes precedence over the
  // C:\windows still held in the variable.
  Choose(L'C');
  EXPECT_EQ(directories.Directory(), dir / "sous");
}

// The "StatusFont" value of the current user, set and then taken away; the
// value there before is put back.
class StatusFontRegistryTest : public ::testing::Test {
 protected:
  static constexpr const wchar_t* kKey = L"Control Panel\\Desktop\\WindowMetrics";

  StatusFontRegistryTest() {
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // A first call without a buffer asks for the size, a second one fetches the bytes. When there
    // is no value, saved stays without one, which tells the destructor to delete instead of
    // restoring.
    DWORD size = 0;
    if (RegQueryValueExW(key, L"StatusFont", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
      saved.emplace(static_cast<qsizetype>(size), '\0');
      RegQueryValueExW(key, L"StatusFont", nullptr, nullptr, reinterpret_cast<BYTE*>(saved->data()), &size);
    }
  }
  ~StatusFontRegistryTest() override {
    // The value may already be gone here, as after the last test of this fixture; the error from
    // deleting it again is ignored.
    if (saved)
      RegSetValueExW(key, L"StatusFont", 0, REG_BINARY, reinterpret_cast<const BYTE*>(saved->constData()),
                     static_cast<DWORD>(saved->size()));
    else
      RegDeleteValueW(key, L"StatusFont");
    RegCloseKey(key);
  }

  // The value is the raw LOGFONTW. The structure starts zeroed and at most LF_FACESIZE - 1
  // characters are copied, so the face name keeps its closing zero even when it is cut.
  void Write(qint32 height, qint32 weight, const wchar_t* face) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    ASSERT_EQ(RegSetValueExW(key, L"StatusFont", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&font), sizeof font),
              ERROR_SUCCESS);
  }

  HKEY key = nullptr;
  std::optional<QByteArray> saved;
  // The startup object below is built from this table, so the table has to be declared first.
  CapabilityTable registry{nullptr, &ReadStatusFont, false};
  SystemHintSettingsStartup startup{registry};
};

TEST_F(StatusFontRegistryTest, TheValueIsReadBackAsTheHintFont) {
  // The tests write the structure as it lies in memory, so its size must be the one the reader
  // expects.
  static_assert(sizeof(LOGFONTW) == kStatusFontSize);
  Write(-11, FW_BOLD, L"Tahoma");
  QFont font(QStringLiteral("Caller"));
  TColor back = 0, text = 0;
  ASSERT_TRUE(GetSystemHintSettings(font, 96, back, text));
  EXPECT_EQ(font.family(), QStringLiteral("Tahoma"));
  // Both sizes expected in these tests fit the height taken as points and rounded down: 11 * 96 /
  // 72 is 14.67, giving 14, and 12 * 96 / 72 is exactly 16.
  EXPECT_EQ(font.pixelSize(), 14) << "-11 at 96 pixels per inch";
  EXPECT_EQ(font.weight(), QFont::Bold);
  EXPECT_EQ(back, QColorToColor(SystemTooltipColors().back));
  EXPECT_EQ(text, QColorToColor(SystemTooltipColors().text));
}

TEST_F(StatusFontRegistryTest, AValueWrittenWithRegExeIsReadBack) {
  // As an administrator sets it: the system's reg.exe, the value in hex.
  LOGFONTW font{};
  font.lfHeight = -12;
  font.lfWeight = FW_NORMAL;
  font.lfItalic = 1;
  wcsncpy(font.lfFaceName, L"Verdana", LF_FACESIZE - 1);
  std::wstring hex;
  // Two digits for each byte in memory order, high half first. The height of -12 is stored low
  // byte first, so the text begins with F4FFFFFF.
  for (const BYTE byte : std::span(reinterpret_cast<const BYTE*>(&font), sizeof font)) {
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  test_support::ScratchDir scratch;
  // The /f switch overwrites an existing value without asking; without it reg.exe would wait for
  // an answer.
  const wintest::ProgramResult added = wintest::RunProgram(
      L"C:\\windows\\system32\\reg.exe",
      {L"add", L"HKCU\\Control Panel\\Desktop\\WindowMetrics", L"/v", L"StatusFont", L"/t", L"REG_BINARY", L"/d", hex,
       L"/f"},
      scratch.Path());
  ASSERT_EQ(added.exitCode, 0u) << added.out << added.err;

  QFont read(QStringLiteral("Caller"));
  TColor back = 0, text = 0;
  ASSERT_TRUE(GetSystemHintSettings(read, 96, back, text));
  EXPECT_EQ(read.family(), QStringLiteral("Verdana"));
  EXPECT_EQ(read.pixelSize(), 16) << "-12 at 96 pixels per inch";
  EXPECT_TRUE(read.italic());
  EXPECT_EQ(read.weight(), QFont::Normal);
}

TEST_F(StatusFontRegistryTest, WithoutTheValueTheCallersFontStaysAndTheColoursAreTheSystems) {
  RegDeleteValueW(key, L"StatusFont");
  QFont font(QStringLiteral("Caller"));
  font.setPixelSize(21);
  TColor back = 0, text = 0;
  // False speaks of the font only: the font is left as the caller had it, while both colours are
  // still filled in.
  EXPECT_FALSE(GetSystemHintSettings(font, 96, back, text));
  EXPECT_EQ(font.family(), QStringLiteral("Caller"));
  EXPECT_EQ(font.pixelSize(), 21);
  const COLORREF infoBack = GetSysColor(COLOR_INFOBK);
  EXPECT_EQ(QColorToColor(QColor(GetRValue(infoBack), GetGValue(infoBack), GetBValue(infoBack))), back);
  const COLORREF infoText = GetSysColor(COLOR_INFOTEXT);
  EXPECT_EQ(QColorToColor(QColor(GetRValue(infoText), GetGValue(infoText), GetBValue(infoText))), text);
}

// korvane.exe of this build, found from korvane-cli.exe's folder.
fs::path KorvaneExe() {
  // The normal form resolves any ".." in the joined path by text alone, without looking at the
  // disk.
  return (wintest::KorvaneCli().parent_path() / fs::path(KORVANE_EXE_FROM_CLI)).lexically_normal();
}

// The block name is the language and code page in hexadecimal: 040C is French and 04E4 is 1252.
// The length includes the closing zero, hence the 1 taken off; a missing string gives an empty
// one. The text is copied because value points into the block.
std::wstring VersionString(const std::vector<char>& block, const wchar_t* name) {
  const std::wstring query = std::wstring(L"\\StringFileInfo\\040C04E4\\") + name;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) return {};
  return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(ExeResourcesTest, KorvaneExeCarriesItsIconAndItsFrenchVersion) {
  const fs::path exe = KorvaneExe();
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), nullptr);
  ASSERT_GT(size, 0u) << exe.string();
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, block.data()));

  void* translation = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &translation, &length));
  // Four bytes are exactly one pair of 16-bit words, language then code page, so the file declares
  // a single translation.
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(static_cast<const WORD*>(translation)[0], 0x040C) << "French";
  EXPECT_EQ(static_cast<const WORD*>(translation)[1], 1252) << "code page 1252";

  EXPECT_EQ(VersionString(block, L"FileVersion"), QString::fromUtf8(version::kFileVersion).toStdWString());
  EXPECT_EQ(VersionString(block, L"ProductVersion"), L"1.0");
  EXPECT_EQ(VersionString(block, L"ProductName"), QString::fromUtf8(version::kProductName).toStdWString());
  EXPECT_EQ(VersionString(block, L"Comments"), L"Korvane");
  EXPECT_EQ(VersionString(block, L"OriginalFilename"), L"KORVANE.EXE");
  EXPECT_EQ(VersionString(block, L"InternalName"), L"KORVANE.EXE");
  EXPECT_EQ(VersionString(block, L"FileDescription"), QString::fromUtf8(version::kDescription).toStdWString());
  EXPECT_EQ(VersionString(block, L"LegalCopyright"), QString::fromUtf8(version::kCopyright).toStdWString());

  // Loaded as a data file, the program is only mapped for its resources and none of its code runs.
  const HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  EXPECT_NE(FindResourceW(module, L"MAINICON", MAKEINTRESOURCEW(14)), nullptr) << "the icon group MAINICON";
  FreeLibrary(module);
}

}  // namespace
