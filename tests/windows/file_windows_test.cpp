// The file layer as Windows sees it: a share mode of 0 against every other
// open, the read-only attribute, UTF-16 and long names, and planned faults
// turned into Windows' errors. The kinds of file that are no table are in
// the engine's own file tests, which run here too.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "dbf/prefix_walk.h"
#include "dbf/table.h"
#include "tests/dbf/fixtures.h"
#include "tests/support/scratch_dir.h"
#include "tools/test_env.h"

namespace {

using dbf::ProgramContext;

using dbf::ErrorKind;
using test_support::ScratchDir;

constexpr const char* kInUse = "La table est déjà ouverte par un autre programme.";

// A handle such as another program would take on the file.
HANDLE OpenElsewhere(const std::filesystem::path& path, DWORD access, DWORD share) {
  return ::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class FileWindowsTest : public ::testing::Test {
 protected:
  std::filesystem::path GoodTable(const std::filesystem::path& name = "t.dbf") {
    return dbf_test::WriteTable(dir.Path() / name, dbf_test::DirectoryDesign(),
                                {dbf_test::Person("A", "0145"), dbf_test::Person("B", "4523")});
  }
  ScratchDir dir;
};

TEST_F(FileWindowsTest, WhileATableIsOpenEveryOtherOpenMeetsASharingViolation) {
  const auto path = GoodTable();
  auto table = ProgramContext().Open(path);
  ASSERT_TRUE(table) << table.error().message;
  struct Case {
    const char* name;
    DWORD access;
    DWORD share;
  } cases[] = {
      {"a reader sharing everything", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
      {"a writer sharing everything", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
      {"an exclusive reader and writer", GENERIC_READ | GENERIC_WRITE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HANDLE other = OpenElsewhere(path, c.access, c.share);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);
  }
  ASSERT_TRUE(table->Close());
  const HANDLE after = OpenElsewhere(path, GENERIC_READ, 0);
  EXPECT_NE(after, INVALID_HANDLE_VALUE) << "free once closed";
  ::CloseHandle(after);
}

TEST_F(FileWindowsTest, ATableAnotherProgramHasOpenIsRefusedAsInUseAndLeftAlone) {
  const auto path = GoodTable();
  const test_support::FileSnapshot before = test_support::Snapshot(path);
  // Even a program that shares reading and writing keeps the table from us:
  // exclusive use means nobody else has the file open.
  for (DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
    SCOPED_TRACE(share);
    const HANDLE other = OpenElsewhere(path, GENERIC_READ, share);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    auto table = ProgramContext().Open(path);
    ::CloseHandle(other);
    ASSERT_FALSE(table);
    EXPECT_EQ(table.error().kind, ErrorKind::InUse);
    EXPECT_EQ(table.error().message, kInUse);
  }
  dbf::PrefixWalkHooks hooks;
  hooks.digits = [] { return dbf::PrefixDigits{"0", "7"}; };
  const HANDLE other = OpenElsewhere(path, GENERIC_READ, FILE_SHARE_READ);
  const dbf::PrefixWalkReport report = dbf::RunPrefixWalk({path, "TEL", false}, hooks);
  ::CloseHandle(other);
  EXPECT_EQ(report.end, dbf::WalkEnd::Refused);
  EXPECT_EQ(test_support::Snapshot(path), before);
}

TEST_F(FileWindowsTest, AReadOnlyFileIsRefusedForWantOfTheRightToChangeIt) {
  const auto path = GoodTable();
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  const HANDLE writer = OpenElsewhere(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (writer != INVALID_HANDLE_VALUE) {
    ::CloseHandle(writer);
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    GTEST_SKIP() << "this user may write a read-only file (wine run as root)";
  }
  const std::string before = test_support::ReadBytes(path);
  auto table = ProgramContext().Open(path);
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // so that the folder can go
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error().kind, ErrorKind::NoPermission);
  EXPECT_EQ(table.error().message, "Vous n'avez pas le droit de modifier ce fichier.");
  EXPECT_EQ(test_support::ReadBytes(path), before);
}

TEST_F(FileWindowsTest, NamesWithAccentsAndNamesLongerThanMaxPathAreOpenedAndWalked) {
  std::filesystem::path deep = dir.Path();
  for (char8_t i = 0; deep.native().size() <= MAX_PATH; ++i)
    deep /= u8"dossier très imbriqué n°" + std::u8string(1, static_cast<char8_t>(u8'0' + i));
  std::filesystem::create_directories(deep);
  for (const auto& path : {GoodTable(u8"Répertoire téléphonique.dbf"), GoodTable(deep / u8"Annuaire été.dbf")}) {
    SCOPED_TRACE(path.u8string().size());
    dbf::PrefixWalkHooks hooks;
    hooks.digits = [] { return dbf::PrefixDigits{"0", "7"}; };
    const dbf::PrefixWalkReport report = dbf::RunPrefixWalk({path, "TEL", false}, hooks);
    ASSERT_EQ(report.end, dbf::WalkEnd::Completed) << (report.error ? report.error->message : "");
    EXPECT_EQ(report.changed, 1);
  }
}

// Each planned fault stands for the Windows error of the same trouble and
// reads as the same sentence as on Linux (the engine's own tests cover the
// faults they share with it).
TEST_F(FileWindowsTest, PlannedFaultsReadAsTheSystemsOwnErrors) {
  struct Case {
    test_env::Op op;
    int error;
    ErrorKind kind;
    const char* message;
  } cases[] = {
      {test_env::Op::Open, EBUSY, ErrorKind::InUse, kInUse},
      {test_env::Op::Read, ENXIO, ErrorKind::Io,
       "La lecture du fichier a échoué : le périphérique n'est plus disponible."},
      // A failed write may leave changes in the cache only: said.
      {test_env::Op::Write, EFBIG, ErrorKind::Io,
       "L'écriture dans le fichier a échoué : le fichier dépasse la taille permise. Des enregistrements "
       "modifiés avant l'échec ne sont peut-être pas sur le disque ; relancer la transformation refera ceux "
       "qui manquent."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto path = GoodTable();
    const std::string before = test_support::ReadBytes(path);
    test_env::TestEnv env;
    env.FailCall(c.op, 1, c.error);
    dbf::PrefixWalkHooks hooks;
    hooks.digits = [] { return dbf::PrefixDigits{"0", "7"}; };
    dbf::PrefixWalkRequest request{path, "TEL", false};
    request.env = &env;
    const dbf::PrefixWalkReport report = dbf::RunPrefixWalk(request, hooks);
    EXPECT_NE(report.end, dbf::WalkEnd::Completed);
    ASSERT_TRUE(report.error);
    EXPECT_EQ(report.error->kind, c.kind);
    EXPECT_EQ(report.error->message, c.message);
    if (c.op == test_env::Op::Open || c.op == test_env::Op::Read) {
      EXPECT_EQ(test_support::ReadBytes(path), before) << "refused before any write";
    }
  }
}

}  // namespace
