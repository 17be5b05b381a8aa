// Holds a table's file with one kind of lock, as another program would, until
// its standard input closes (or it is killed): prints "pret" once it holds it.
//
//   korvane_trust_lock_holder MODE FILE
//
// MODE: moteur (an exclusive open through the engine), flock, flock-partage,
// posix-ecriture, posix-lecture (fcntl F_SETLK over the whole file),
// posix-enregistrement (F_SETLK on one byte in the middle of the file).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "dbf/table.h"

namespace {

int Fail(const std::string& why) {
  std::fprintf(stderr, "korvane_trust_lock_holder : %s\n", why.c_str());
  return 1;
}

bool PosixLock(int fd, short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  return fcntl(fd, F_SETLK, &lock) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: MODE FICHIER");
  const std::string mode = argv[1];
  const char* path = argv[2];

  std::optional<dbf::Table> table;
  int fd = -1;
  if (mode == "moteur") {
    dbf::Context context = dbf::ProgramContext();
    auto opened = context.Open(path);
    if (!opened) return Fail(opened.error().message);
    table.emplace(std::move(*opened));
  } else {
    fd = open(path, mode == "posix-lecture" ? O_RDONLY : O_RDWR);
    if (fd < 0) return Fail(std::strerror(errno));
    bool held = false;
    if (mode == "flock")
      held = flock(fd, LOCK_EX | LOCK_NB) == 0;
    else if (mode == "flock-partage")
      held = flock(fd, LOCK_SH | LOCK_NB) == 0;
    else if (mode == "posix-ecriture")
      held = PosixLock(fd, F_WRLCK, 0, 0);
    else if (mode == "posix-lecture")
      held = PosixLock(fd, F_RDLCK, 0, 0);
    else if (mode == "posix-enregistrement")
      held = PosixLock(fd, F_WRLCK, lseek(fd, 0, SEEK_END) / 2, 1);
    else
      return Fail("mode inconnu : " + mode);
    if (!held) return Fail(std::string("verrou refusé : ") + std::strerror(errno));
  }
  std::printf("pret\n");
  std::fflush(stdout);
  char ignored[64];
  while (read(0, ignored, sizeof ignored) > 0) {
  }
  return 0;
}
