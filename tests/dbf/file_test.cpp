// Opening: what is not a table file is refused before it is opened for
// writing, errors of the system become French messages, and the locks hold
// against a second open here and in another process.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>

#include "dbf/table.h"
#include "tests/dbf/fixtures.h"
#include "tests/support/scratch_dir.h"
#include "tools/test_env.h"

namespace {

using dbf::ProgramContext;

using dbf::ErrorKind;
using test_support::ScratchDir;

class FileTest : public ::testing::Test {
 protected:
  std::filesystem::path GoodTable(const char* name = "t.dbf") {
    return dbf_test::WriteTable(dir / name, dbf_test::DirectoryDesign(), {dbf_test::Person("A", "0145")});
  }
  ScratchDir dir;
};

// Opening for writing would block on a FIFO: what is no regular file is
// refused before.
TEST_F(FileTest, WhatIsNotARegularFileIsRefusedWithoutBlocking) {
  constexpr const char* kNotRegular = "Ce n'est pas un fichier ordinaire (tube, périphérique ou prise réseau).";
  std::filesystem::create_directory(dir / "dossier.dbf");
#ifndef _WIN32
  ASSERT_EQ(::mkfifo((dir / "tube.dbf").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "tube.dbf", dir / "lien.dbf");
#endif
  struct Case {
    const char* name;
    std::filesystem::path path;
    ErrorKind kind;
    const char* message;
  } cases[] = {
      {"missing", dir / "absent.dbf", ErrorKind::NotFound, "Le fichier est introuvable."},
      {"under a missing folder", dir / "absent" / "t.dbf", ErrorKind::NotFound, "Le fichier est introuvable."},
      {"a directory", dir / "dossier.dbf", ErrorKind::NotARegularFile, "C'est un dossier, pas une table dBASE."},
#ifdef _WIN32
      {"on a drive that does not exist", "B:\\absent\\t.dbf", ErrorKind::NotFound, "Le fichier est introuvable."},
      {"the null device", "NUL", ErrorKind::NotARegularFile, kNotRegular},
#else
      {"a FIFO", dir / "tube.dbf", ErrorKind::NotARegularFile, kNotRegular},
      {"a link to a FIFO", dir / "lien.dbf", ErrorKind::NotARegularFile, kNotRegular},
      {"a device", "/dev/null", ErrorKind::NotARegularFile, kNotRegular},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto table = ProgramContext().Open(c.path);
    ASSERT_FALSE(table);
    EXPECT_EQ(table.error().kind, c.kind);
    EXPECT_EQ(table.error().message, c.message);
  }
}

TEST_F(FileTest, SystemRefusalsBecomeFrenchMessages) {
  const auto path = GoodTable();
  struct Case {
    int error;
    ErrorKind kind;
    const char* message;
    test_env::Op op = test_env::Op::Open;
  } cases[] = {
      {EACCES, ErrorKind::NoPermission, "Vous n'avez pas le droit de modifier ce fichier."},
      {EPERM, ErrorKind::NoPermission, "Vous n'avez pas le droit de modifier ce fichier."},
      {EROFS, ErrorKind::NoPermission, "Le fichier ne peut pas être modifié : le support est en lecture seule."},
      {ENOENT, ErrorKind::NotFound, "Le fichier est introuvable."},
      {EMFILE, ErrorKind::Io, "Trop de fichiers sont ouverts pour en ouvrir un de plus."},
      {EIO, ErrorKind::Io, "Le fichier ne peut pas être ouvert : erreur d'entrée-sortie sur le support."},
#ifndef _WIN32  // the open's share mode locks there
      // A share whose server keeps no locks: the table is not opened unlocked.
      {ENOLCK, ErrorKind::Io, "Le fichier ne peut pas être verrouillé : erreur système n° 37.", test_env::Op::Lock},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    test_env::TestEnv env;
    env.FailCall(c.op, 1, c.error);
    dbf::Context context = ProgramContext();
    context.SetEnvironment(env);
    auto table = context.Open(path);
    ASSERT_FALSE(table);
    EXPECT_EQ(table.error().kind, c.kind);
    EXPECT_EQ(table.error().message, c.message);
  }
}

#ifndef _WIN32  // POSIX permissions; tests/windows has the read-only attribute
TEST_F(FileTest, AFileThisUserMayNotReadOrWriteIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads and writes every file";
  const auto readOnly = GoodTable("lecture.dbf");
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
  const auto closed = GoodTable("ferme.dbf");
  std::filesystem::permissions(closed, std::filesystem::perms::none);
  auto a = ProgramContext().Open(readOnly);
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error().kind, ErrorKind::NoPermission);
  EXPECT_EQ(a.error().message, "Vous n'avez pas le droit de modifier ce fichier.");
  auto b = ProgramContext().Open(closed);
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().message, "Vous n'avez pas le droit de lire ce fichier.");
}
#endif

TEST_F(FileTest, AContextAskingForIndexFilesRefusesToOpen) {
  dbf::Context context;
  context.SetExclusive(true);  // automatic index opening is the default
  auto table = context.Open(GoodTable());
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error().kind, ErrorKind::Unsupported);
}

TEST_F(FileTest, ASecondExclusiveOpenInThisProcessMeetsTheLock) {
  const auto path = GoodTable();
  std::vector<std::filesystem::path> others = {path};
#ifndef _WIN32  // Windows lets administrators only make symbolic links, and wine none
  std::filesystem::create_symlink(path, dir / "lien.dbf");
  others.push_back(dir / "lien.dbf");  // a link leads to the same, locked, file
#endif
  auto first = ProgramContext().Open(path);
  ASSERT_TRUE(first);
  for (const auto& other : others) {
    auto second = ProgramContext().Open(other);
    ASSERT_FALSE(second) << other;
    EXPECT_EQ(second.error().kind, ErrorKind::InUse);
    EXPECT_EQ(second.error().message, "La table est déjà ouverte par un autre programme.");
  }
  ASSERT_TRUE(first->Close());
  EXPECT_TRUE(ProgramContext().Open(path)) << "free again once closed";
}

// Below, POSIX's own locks and processes (fork, flock, fcntl). Its locks are
// advisory, so an open that takes none is not in the way; on Windows every
// open counts against a share mode of 0, which tests/windows shows, along
// with another process meeting it.
#ifndef _WIN32
TEST_F(FileTest, ANonExclusiveOpenTakesNoLock) {
  const auto path = GoodTable();
  dbf::Context shared;
  shared.SetAutoOpen(false);
  auto reader = shared.Open(path);
  ASSERT_TRUE(reader);
  auto writer = ProgramContext().Open(path);
  EXPECT_TRUE(writer) << writer.error().message;
}

// The child opens the table in its own context and exits with 0 when the
// open succeeded, 1 when it met the lock, 2 otherwise.
int OpenInAnotherProcess(const std::filesystem::path& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    auto table = ProgramContext().Open(path);
    ::_exit(table ? 0 : table.error().kind == ErrorKind::InUse ? 1 : 2);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(FileTest, AnotherProcessMeetsTheLockUntilTheTableIsClosed) {
  const auto path = GoodTable();
  auto table = ProgramContext().Open(path);
  ASSERT_TRUE(table);
  EXPECT_EQ(OpenInAnotherProcess(path), 1);
  ASSERT_TRUE(table->Close());
  EXPECT_EQ(OpenInAnotherProcess(path), 0);
}

TEST_F(FileTest, TheLocksAreTheOnesOtherProgramsTake) {
  const auto path = GoodTable();
  auto table = ProgramContext().Open(path);
  ASSERT_TRUE(table);
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "flock is held";
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = 100;
  range.l_len = 1;
  EXPECT_NE(::fcntl(fd, F_OFD_SETLK, &range), 0) << "a byte-range lock is held over the whole file";
  ::close(fd);
}
#endif

}  // namespace
