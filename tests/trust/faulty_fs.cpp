// A FUSE file system for the tests: the files of a backing folder, passed
// through, with a fault chosen while it runs. Writing one line to the file
// ".panne" at its root sets the fault:
//
//   aucune                      every call goes through
//   ecriture DEBUT FIN          writes that touch bytes [DEBUT, FIN) fail with EIO
//   sync                        fsync fails with EIO
//   lecture-eintr               every read answers EINTR
//
//   faulty_fs BACKING MOUNTPOINT [FUSE OPTIONS...]
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char* backing;
static const char kControl[] = "/.panne";

enum Fault { kNone, kWrite, kSync, kReadInterrupted };
static Fault fault = kNone;
static long long writeFrom, writeTo;

static void Backed(char out[PATH_MAX], const char* path) { snprintf(out, PATH_MAX, "%s%s", backing, path); }

static int SetFault(const char* line) {
  long long from = 0, to = 0;
  if (strncmp(line, "aucune", 6) == 0) fault = kNone;
  else if (strncmp(line, "sync", 4) == 0) fault = kSync;
  else if (strncmp(line, "lecture-eintr", 13) == 0) fault = kReadInterrupted;
  else if (sscanf(line, "ecriture %lld %lld", &from, &to) == 2) {
    writeFrom = from;
    writeTo = to;
    fault = kWrite;
  } else return -EINVAL;
  return 0;
}

static int Getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
  (void)fi;
  if (strcmp(path, kControl) == 0) {
    memset(st, 0, sizeof *st);
    st->st_mode = S_IFREG | 0666;
    st->st_nlink = 1;
    return 0;
  }
  char real[PATH_MAX];
  Backed(real, path);
  return lstat(real, st) == 0 ? 0 : -errno;
}

static int Readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                   enum fuse_readdir_flags flags) {
  (void)offset, (void)fi, (void)flags;
  char real[PATH_MAX];
  Backed(real, path);
  DIR* dir = opendir(real);
  if (!dir) return -errno;
  for (struct dirent* entry; (entry = readdir(dir)) != NULL;) fill(buf, entry->d_name, NULL, 0, static_cast<fuse_fill_dir_flags>(0));
  closedir(dir);
  return 0;
}

static int Open(const char* path, struct fuse_file_info* fi) {
  if (strcmp(path, kControl) == 0) {
    fi->fh = (uint64_t)-1;
    return 0;
  }
  char real[PATH_MAX];
  Backed(real, path);
  const int fd = open(real, fi->flags & ~(O_CREAT | O_EXCL | O_NOCTTY));
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}

static int Create(const char* path, mode_t mode, struct fuse_file_info* fi) {
  char real[PATH_MAX];
  Backed(real, path);
  const int fd = open(real, fi->flags | O_CREAT, mode);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}

static int Read(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
  (void)path;
  if (fi->fh == (uint64_t)-1) return 0;
  if (fault == kReadInterrupted) return -EINTR;
  const ssize_t got = pread((int)fi->fh, buf, size, offset);
  return got < 0 ? -errno : (int)got;
}

static int Write(const char* path, const char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
  (void)path;
  if (fi->fh == (uint64_t)-1) {
    char line[128] = {0};
    memcpy(line, buf, size < sizeof line - 1 ? size : sizeof line - 1);
    const int set = SetFault(line);
    return set < 0 ? set : (int)size;
  }
  if (fault == kWrite && offset < writeTo && offset + (off_t)size > writeFrom) return -EIO;
  const ssize_t put = pwrite((int)fi->fh, buf, size, offset);
  return put < 0 ? -errno : (int)put;
}

static int Fsync(const char* path, int dataOnly, struct fuse_file_info* fi) {
  (void)path;
  if (fi->fh == (uint64_t)-1) return 0;
  if (fault == kSync) return -EIO;
  return (dataOnly ? fdatasync((int)fi->fh) : fsync((int)fi->fh)) == 0 ? 0 : -errno;
}

static int Flush(const char* path, struct fuse_file_info* fi) {
  (void)path, (void)fi;
  return 0;
}

static int Release(const char* path, struct fuse_file_info* fi) {
  (void)path;
  if (fi->fh != (uint64_t)-1) close((int)fi->fh);
  return 0;
}

static int Truncate(const char* path, off_t size, struct fuse_file_info* fi) {
  if (fi != NULL && fi->fh != (uint64_t)-1) return ftruncate((int)fi->fh, size) == 0 ? 0 : -errno;
  if (strcmp(path, kControl) == 0) return 0;
  char real[PATH_MAX];
  Backed(real, path);
  return truncate(real, size) == 0 ? 0 : -errno;
}

static int Unlink(const char* path) {
  char real[PATH_MAX];
  Backed(real, path);
  return unlink(real) == 0 ? 0 : -errno;
}

static int Chmod(const char* path, mode_t mode, struct fuse_file_info* fi) {
  (void)fi;
  char real[PATH_MAX];
  Backed(real, path);
  return chmod(real, mode) == 0 ? 0 : -errno;
}

static int Utimens(const char* path, const struct timespec tv[2], struct fuse_file_info* fi) {
  (void)fi;
  char real[PATH_MAX];
  Backed(real, path);
  return utimensat(AT_FDCWD, real, tv, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

// Every open without the kernel's page cache, so that each read and write
// reaches this program (and its fault) at once.
static void* Init(struct fuse_conn_info* conn, struct fuse_config* config) {
  (void)conn;
  config->direct_io = 1;
  config->use_ino = 1;
  return NULL;
}

static const struct fuse_operations kOperations = {
    .getattr = Getattr,
    .unlink = Unlink,
    .chmod = Chmod,
    .truncate = Truncate,
    .open = Open,
    .read = Read,
    .write = Write,
    .flush = Flush,
    .release = Release,
    .fsync = Fsync,
    .readdir = Readdir,
    .init = Init,
    .create = Create,
    .utimens = Utimens,
};

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: faulty_fs BACKING MOUNTPOINT [FUSE OPTIONS...]\n");
    return 2;
  }
  static char resolved[PATH_MAX];
  if (!realpath(argv[1], resolved)) return 2;
  backing = resolved;
  // fuse_main sees the program name, the mount point and the options.
  argv[1] = argv[0];
  return fuse_main(argc - 1, argv + 1, &kOperations, NULL);
}
