// korvane-cli.exe as a Windows user runs it: names with accents on the
// command line and in the output, the table's bytes before and after, and a
// second process refused while another holds the table.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "dbf/journal.h"
#include "dbf/table.h"
#include "tests/dbf/fixtures.h"
#include "tests/support/scratch_dir.h"
#include "tests/windows/child_process.h"

namespace {

using dbf::ProgramContext;

using test_support::ScratchDir;
using ::testing::HasSubstr;
using wintest::KorvaneCli;
using wintest::ProgramResult;

// Compared whole with the engine's own error, and looked for in what the other processes print.
constexpr const char* kInUse = "La table est déjà ouverte par un autre programme.";

// The text as korvane-cli shows it: UTF-8.
std::string Utf8(const std::filesystem::path& path) {
  // u8string gives char8_t, which does not convert to std::string, so the bytes are copied one by
  // one unchanged.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Offsets come out in ascending order, so an expected list must be built in that order too. Only
// the common length is compared: a caller has to check the sizes first, or a longer file would
// pass unseen.
std::vector<size_t> DifferingOffsets(const std::string& before, const std::string& after) {
  std::vector<size_t> offsets;
  for (size_t i = 0; i < std::min(before.size(), after.size()); ++i)
    if (before[i] != after[i]) offsets.push_back(i);
  return offsets;
}

class CliExeTest : public ::testing::Test {
 protected:
  // The child's output files land in the same scratch folder as the table, under their own names.
  ProgramResult Cli(const std::vector<std::wstring>& arguments) {
    return wintest::RunProgram(KorvaneCli(), arguments, dir.Path());
  }
  ScratchDir dir;
};

TEST_F(CliExeTest, ListsAndTransformsATableWhoseNameHoldsAccents) {
  const auto path = dir.Path() / u8"Répertoire téléphonique.dbf";
  const dbf_writer::TableDesign design = dbf_test::DirectoryDesign();
  // Three numbers begin with 0, one of them in a deleted record and one a single digit long;
  // Martin's begins with 4 and must stay as it is.
  const std::vector<dbf_writer::Record> people = {
      dbf_test::Person("Dupont", "0145678912"), dbf_test::Person("Martin", "4523678912"),
      dbf_test::Person("Durand", "0612345678", true), dbf_test::Person("Petit", "0")};
  dbf_test::WriteTable(path, design, people);
  const std::string before = test_support::ReadBytes(path);

  const ProgramResult listing = Cli({L"--liste-champs", path.native()});
  EXPECT_EQ(listing.exitCode, 0u) << listing.err;
  EXPECT_THAT(listing.out, HasSubstr("TEL         C           10\n"));
  EXPECT_THAT(listing.out, HasSubstr("5 champs, 4 enregistrements\n"));
  EXPECT_EQ(test_support::ReadBytes(path), before) << "a listing writes nothing";

  const ProgramResult run = Cli({L"--champ", L"TEL", L"--avant", L"0", L"--apres", L"7", path.native()});
  EXPECT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_EQ(run.out, Utf8(path) + " : 4 enregistrements parcourus, 3 modifiés\n");
  EXPECT_EQ(run.err, "");

  // Only the first TEL byte of the three records that began with 0 (the
  // deleted one included) and the three date bytes may differ.
  const std::string after = test_support::ReadBytes(path);
  ASSERT_EQ(after.size(), before.size());
  const size_t header = dbf_writer::HeaderLength(design);
  const size_t record = dbf_writer::RecordLength(design);
  // One byte for the deletion flag, then the 25 and 20 bytes of the fields ahead of TEL: TEL
  // starts at byte 46 of a record.
  const size_t tel = 1 + 25 + 20;
  std::vector<size_t> expected;
  SYSTEMTIME today{};
  ::GetLocalTime(&today);
  // The header keeps the date in bytes 1 to 3 as year less 1900, month and day: 5 March 2024 is
  // 124, 3, 5.
  const std::string date = {static_cast<char>(today.wYear - 1900), static_cast<char>(today.wMonth),
                            static_cast<char>(today.wDay)};
  // A date byte counts as a difference only if the table as made did not already hold today's
  // value; expecting all three every time would fail whenever one of them happens to match.
  for (size_t i = 0; i < 3; ++i)
    if (before[1 + i] != date[i]) expected.push_back(1 + i);
  // Record 1 is Martin's and is left out. The header bytes were added first and the records follow
  // in file order, which keeps the list ascending as DifferingOffsets gives it.
  for (size_t r : {0, 2, 3}) expected.push_back(header + r * record + tel);
  EXPECT_EQ(DifferingOffsets(before, after), expected);
  EXPECT_EQ(after.substr(1, 3), date);
  for (size_t r : {0, 2, 3}) EXPECT_EQ(after[header + r * record + tel], '7');
}

// The journal lies under %LOCALAPPDATA%\Korvane; --annuler gives the table
// back byte for byte, once.
TEST_F(CliExeTest, ARunIsUndoneFromItsJournalInTheLocalApplicationData) {
  const auto path = dir.Path() / u8"Répertoire téléphonique.dbf";
  dbf_test::WriteTable(path, dbf_test::DirectoryDesign(),
                       {dbf_test::Person("Dupont", "0145678912"), dbf_test::Person("Durand", "0612345678", true)});
  const std::string before = test_support::ReadBytes(path);

  const ProgramResult run = Cli({L"--champ", L"TEL", L"--avant", L"0", L"--apres", L"7", path.native()});
  ASSERT_EQ(run.exitCode, 0u) << run.err;
  const auto journal = dbf::NewestJournalPath(path);
  // Two layers are checked: the outer one is empty on an error, the inner one when the table has
  // no journal.
  ASSERT_TRUE(journal && *journal) << (journal ? "none" : journal.error().message);
  wchar_t local[MAX_PATH] = {};
  ASSERT_GT(::GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH), 0u);
  // Going up twice from the journal skips the file name and one folder between it and Korvane.
  EXPECT_EQ((*journal)->parent_path().parent_path(), std::filesystem::path(local) / "Korvane");
  EXPECT_TRUE(std::filesystem::exists(**journal));

  const ProgramResult undo = Cli({L"--annuler", path.native()});
  EXPECT_EQ(undo.exitCode, 0u) << undo.err;
  // Both records began with 0, so both were changed, the deleted one included, and both come back.
  EXPECT_EQ(undo.out, Utf8(path) + " : dernière transformation annulée, 2 enregistrements remis comme avant\n");
  EXPECT_TRUE(test_support::ReadBytes(path) == before);

  const ProgramResult again = Cli({L"--annuler", path.native()});
  EXPECT_EQ(again.exitCode, 1u);
  EXPECT_THAT(again.err, HasSubstr("rien à annuler"));
}

TEST_F(CliExeTest, AFieldNameInTheTablesCodePageIsShownAndTypedAsItReads) {
  const auto path = dir.Path() / "annuaire.dbf";
  dbf_writer::TableDesign design;
  // A hex escape takes in every hex digit after it. L and P are not hex digits, so each \xC9 stays
  // a single byte; a letter from A to F there would need the string split.
  design.fields = {{"NOM", 'C', 10}, {"T\xC9L\xC9PHONE", 'C', 10}};  // TÉLÉPHONE in code page 1252
  dbf_test::WriteTable(path, design, {{{"Dupont", "0145"}}});

  const ProgramResult listing = Cli({L"--liste-champs", path.native()});
  EXPECT_EQ(listing.exitCode, 0u) << listing.err;
  // The name column is 12 characters wide, counted in characters and not in UTF-8 bytes: 9 letters
  // and 3 blanks here, though the name takes 11 bytes.
  EXPECT_THAT(listing.out, HasSubstr("TÉLÉPHONE   C           10\n"));

  const ProgramResult run = Cli({L"--champ", L"TÉLÉPHONE", L"--avant", L"0", L"--apres", L"9", path.native()});
  EXPECT_EQ(run.exitCode, 0u) << run.err;
  EXPECT_THAT(run.out, HasSubstr("1 enregistrement parcouru, 1 modifié"));
  // The second field starts 11 bytes into the record, after the deletion flag and the 10 bytes of
  // NOM; 0145 has become 9145.
  EXPECT_EQ(test_support::ReadBytes(path).substr(dbf_writer::HeaderLength(design) + 11, 4), "9145");
}

// Another process holds the table as a run does, until the file `release`
// appears.
class HeldElsewhere {
 public:
  // Members are initialised in the order they are declared: ready_ raises the counter, release_
  // reuses the same number, and holder_ comes last because it is handed both paths. Declaring them
  // in another order would break this.
  HeldElsewhere(const std::filesystem::path& table, const std::filesystem::path& scratch)
      : ready_(scratch / ("holder" + std::to_string(++made_) + ".ready")),
        release_(scratch / ("holder" + std::to_string(made_) + ".release")),
        holder_(wintest::TableHolder(), {table.native(), ready_.native(), release_.native()}, scratch) {}

  // Whether the holder has the table open, waiting a few seconds at most.
  bool Holding() const {
    // Looks for the ready file every 10 ms and gives false once 20 seconds have passed without it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(ready_)) {
      if (std::chrono::steady_clock::now() > giveUp) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // The file is created before the wait, since a holder that has the table ends only when it
  // appears. The result tells how the holder fared, so this also serves when it was refused.
  ProgramResult Release() {
    std::ofstream(release_).put('1');
    return holder_.Wait();
  }

 private:
  // Shared by all holders, so that a second one in the same folder never takes the first one's
  // ready or release file for its own.
  static inline int made_ = 0;
  std::filesystem::path ready_;
  std::filesystem::path release_;
  wintest::ChildProgram holder_;
};

TEST_F(CliExeTest, WhileAnotherProcessHoldsTheTableEveryOpenIsRefusedAndNothingIsWritten) {
  const auto path = dbf_test::WriteTable(dir.Path() / u8"Répertoire téléphonique.dbf", dbf_test::DirectoryDesign(),
                                         dbf_test::ManyPeople(50));
  test_support::AgeModificationTime(path);
  // Taken before the holder starts, so the comparison at the end covers the holder's open and
  // close as well as the refused attempts.
  const test_support::FileSnapshot before = test_support::Snapshot(path);

  HeldElsewhere holder(path, dir.Path());
  ASSERT_TRUE(holder.Holding());

  // The table is tried three ways while held: by the engine in this process, then by a listing and
  // a run of the command line.
  auto here = ProgramContext().Open(path);
  ASSERT_FALSE(here);
  EXPECT_EQ(here.error().kind, dbf::ErrorKind::InUse);
  EXPECT_EQ(here.error().message, kInUse);

  const ProgramResult listing = Cli({L"--liste-champs", path.native()});
  EXPECT_EQ(listing.exitCode, 1u);
  EXPECT_THAT(listing.err, HasSubstr(kInUse));
  const ProgramResult run = Cli({L"--champ", L"TEL", L"--avant", L"0", L"--apres", L"7", path.native()});
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, Utf8(path) + " : " + kInUse + " La table n'a pas été modifiée.\n");

  EXPECT_EQ(holder.Release().exitCode, 0u);
  EXPECT_EQ(test_support::Snapshot(path), before) << "neither the refusals nor the holder wrote";
  // The very command that was refused now succeeds, so the holder alone stood in its way and the
  // refusals left no lock behind.
  const ProgramResult free = Cli({L"--champ", L"TEL", L"--avant", L"0", L"--apres", L"7", path.native()});
  EXPECT_EQ(free.exitCode, 0u) << free.err;
  EXPECT_THAT(free.out, HasSubstr("50 enregistrements parcourus, 25 modifiés"));
}

TEST_F(CliExeTest, ATableThisProcessHoldsIsRefusedToAnotherProcess) {
  const auto path = dbf_test::WriteTable(dir.Path() / "t.dbf", dbf_test::DirectoryDesign(), dbf_test::ManyPeople(3));
  // Must stay open until the other process has ended, as it is what that process is refused for.
  auto here = ProgramContext().Open(path);
  ASSERT_TRUE(here) << here.error().message;
  HeldElsewhere other(path, dir.Path());
  // Holding is not asked first, because this holder is expected to fail. The release file is made
  // all the same, so one that did get the table would end at once and show exit code 0.
  const ProgramResult refused = other.Release();
  EXPECT_EQ(refused.exitCode, 1u) << "the second process met the table in use";
  EXPECT_THAT(refused.err, HasSubstr(kInUse));
  ASSERT_TRUE(here->Close());

  // A new holder is needed, as the refused one has already ended; it starts only after Close,
  // which has to free the table while this process is still running.
  HeldElsewhere after(path, dir.Path());
  EXPECT_TRUE(after.Holding()) << "free once closed";
  EXPECT_EQ(after.Release().exitCode, 0u);
}

}  // namespace
