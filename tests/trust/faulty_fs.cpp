// A FUSE file system for the tests: the files of a backing folder, passed
// through, with a fault chosen while it runs. Writing one line to the file
// ".panne" at its root sets the fault:
//
//   aucune                      every call goes through
//   ecriture DEBUT FIN          writes that touch bytes [DEBUT, FIN) fail with EIO
//   sync                        fsync fails with EIO
//   lecture-eintr               every read answers EINTR
//
// and it models a power loss, as a disk with a cache does it:
//
//   modele                      from now on, a file's bytes are durable only
//                               once the file is synced, a name (made,
//                               renamed, removed) only once its folder is
//   coupure N MODE GRAINE       the power goes at the N-th change from now (a
//                               write, a sync, a name made, renamed or
//                               removed), before that change: the files and
//                               the names go back to what was durable, and
//                               each file's writes since its last sync are
//                               lost (MODE perdu), kept (garde), or each kept
//                               or lost at random from GRAINE (partiel); every
//                               later call fails with EIO
//   relance                     the machine is up again: calls go through,
//                               what is there now is durable
//
// Reading ".panne" gives "changements N" (counted since the last command)
// and "coupe" once the power went.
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

#include <algorithm>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

static const char* backing;
static const char kControl[] = "/.panne";

enum Fault { kNone, kWrite, kSync, kReadInterrupted };
static Fault fault = kNone;
static long long writeFrom, writeTo;

static void Backed(char out[PATH_MAX], const char* path) { snprintf(out, PATH_MAX, "%s%s", backing, path); }

// --- The power-loss model ---------------------------------------------------
// Calls are served one at a time while the model is on.
static std::recursive_mutex modelLock;
static bool modelOn = false;
static bool powerOff = false;
static long long changes = 0;
static long long cutAt = -1;
enum PowerMode { kLost, kKept, kPartly };
static PowerMode cutMode = kLost;
static std::mt19937_64 random64;

struct PendingWrite {
  off_t offset;
  std::string bytes;
  bool truncate;  // a size change to `offset`
};
// A file written since it was last durable: its durable bytes, and the
// writes since.
struct FileState {
  std::string durable;
  std::vector<PendingWrite> pending;
};
static std::map<ino_t, FileState> files;
struct Entry {
  bool folder;
  ino_t ino;
};
// A folder whose names changed since they were last durable: the durable
// names (paths relative to the backing folder, "" for its root).
static std::map<std::string, std::map<std::string, Entry>> folders;

static std::string Real(const std::string& relative) { return std::string(backing) + relative; }

static std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string() : path.substr(0, slash);
}

static std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

static std::string ReadWhole(const std::string& real) {
  std::string bytes;
  const int fd = open(real.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  char buffer[1 << 16];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, (size_t)got);
  close(fd);
  return bytes;
}

static void WriteWhole(const std::string& real, const std::string& bytes) {
  const int fd = open(real.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return;
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) break;
    done += (size_t)put;
  }
  close(fd);
}

static std::map<std::string, Entry> Listing(const std::string& folder) {
  std::map<std::string, Entry> names;
  DIR* dir = opendir(Real(folder).c_str());
  if (!dir) return names;
  for (struct dirent* entry; (entry = readdir(dir)) != NULL;) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat seen;
    if (lstat(Real(folder + "/" + name).c_str(), &seen) != 0) continue;
    names[name] = Entry{S_ISDIR(seen.st_mode), seen.st_ino};
  }
  closedir(dir);
  return names;
}

// Before a file's bytes change: what it holds now is durable, unless it
// changed since it last was.
static void TouchFile(const std::string& relative) {
  struct stat seen;
  if (!modelOn || lstat(Real(relative).c_str(), &seen) != 0 || !S_ISREG(seen.st_mode)) return;
  if (files.count(seen.st_ino) == 0) files[seen.st_ino] = FileState{ReadWhole(Real(relative)), {}};
}

// Before a folder's names change: those it holds now are durable, unless
// they changed since they last were.
static void TouchFolder(const std::string& folder) {
  if (modelOn && folders.count(folder) == 0) folders[folder] = Listing(folder);
}

// Counts a change; true when the power went before it.
static bool PowerGoesAt();

static void Walk(const std::string& folder, std::map<ino_t, std::string>& where) {
  for (const auto& [name, entry] : Listing(folder)) {
    const std::string path = folder + "/" + name;
    if (entry.folder)
      Walk(path, where);
    else
      where[entry.ino] = path;
  }
}

static void RemoveTree(const std::string& relative) {
  for (const auto& [name, entry] : Listing(relative)) {
    if (entry.folder)
      RemoveTree(relative + "/" + name);
    else
      unlink(Real(relative + "/" + name).c_str());
  }
  rmdir(Real(relative).c_str());
}

// The power goes: names, then bytes, back to what was durable.
static void CutPower() {
  std::map<ino_t, std::string> where;
  Walk("", where);
  std::vector<std::string> order;
  for (const auto& [folder, names] : folders) order.push_back(folder);
  std::sort(order.begin(), order.end(), [](const std::string& a, const std::string& b) {
    return std::count(a.begin(), a.end(), '/') < std::count(b.begin(), b.end(), '/');
  });
  for (const std::string& folder : order) {
    struct stat seen;
    if (lstat(Real(folder.empty() ? "/" : folder).c_str(), &seen) != 0) continue;
    const std::map<std::string, Entry>& durable = folders[folder];
    const std::map<std::string, Entry> now = Listing(folder);
    std::map<std::string, std::string> restore;
    for (const auto& [name, entry] : durable) {
      if (entry.folder) continue;
      const auto current = now.find(name);
      if (current != now.end() && current->second.ino == entry.ino) continue;
      const auto state = files.find(entry.ino);
      restore[name] = state != files.end() ? state->second.durable
                                           : (where.count(entry.ino) ? ReadWhole(Real(where[entry.ino])) : "");
    }
    for (const auto& [name, entry] : now) {
      const auto kept = durable.find(name);
      const std::string path = folder + "/" + name;
      if (kept != durable.end() && kept->second.folder == entry.folder &&
          (entry.folder || kept->second.ino == entry.ino))
        continue;
      if (entry.folder)
        RemoveTree(path);
      else
        unlink(Real(path).c_str());
    }
    for (const auto& [name, bytes] : restore) WriteWhole(Real(folder + "/" + name), bytes);
    for (const auto& [name, entry] : durable)
      if (entry.folder && now.count(name) == 0) mkdir(Real(folder + "/" + name).c_str(), 0700);
  }
  where.clear();
  Walk("", where);
  for (auto& [ino, state] : files) {
    const auto at = where.find(ino);
    if (at == where.end() || cutMode == kKept) continue;
    std::string bytes = state.durable;
    if (cutMode == kPartly) {
      for (const PendingWrite& write : state.pending) {
        if (random64() % 2 == 0) continue;
        if (write.truncate) {
          bytes.resize((size_t)write.offset);
        } else {
          if (bytes.size() < (size_t)write.offset + write.bytes.size())
            bytes.resize((size_t)write.offset + write.bytes.size());
          std::copy(write.bytes.begin(), write.bytes.end(), bytes.begin() + write.offset);
        }
      }
    }
    WriteWhole(Real(at->second), bytes);
  }
  files.clear();
  folders.clear();
}

static bool PowerGoesAt() {
  if (!modelOn) return false;
  if (powerOff) return true;
  ++changes;
  if (cutAt >= 0 && changes >= cutAt) {
    CutPower();
    powerOff = true;
    return true;
  }
  return false;
}

#define MODEL_GUARD std::lock_guard<std::recursive_mutex> guard(modelLock)
#define DEAD_CHECK \
  if (powerOff) return -EIO

static int SetFault(const char* line) {
  long long from = 0, to = 0;
  char mode[16] = {0};
  unsigned long long seed = 0;
  if (strncmp(line, "modele", 6) == 0) {
    modelOn = true;
    powerOff = false;
    cutAt = -1;
    changes = 0;
    files.clear();
    folders.clear();
    return 0;
  }
  if (sscanf(line, "coupure %lld %15s %llu", &from, mode, &seed) == 3) {
    cutAt = from;
    changes = 0;
    cutMode = strcmp(mode, "garde") == 0 ? kKept : strcmp(mode, "partiel") == 0 ? kPartly : kLost;
    random64.seed(seed);
    return 0;
  }
  if (strncmp(line, "relance", 7) == 0) {
    powerOff = false;
    cutAt = -1;
    changes = 0;
    files.clear();
    folders.clear();
    return 0;
  }
  if (strncmp(line, "aucune", 6) == 0)
    fault = kNone;
  else if (strncmp(line, "sync", 4) == 0)
    fault = kSync;
  else if (strncmp(line, "lecture-eintr", 13) == 0)
    fault = kReadInterrupted;
  else if (sscanf(line, "ecriture %lld %lld", &from, &to) == 2) {
    writeFrom = from;
    writeTo = to;
    fault = kWrite;
  } else
    return -EINVAL;
  return 0;
}

static int Getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
  (void)fi;
  MODEL_GUARD;
  if (strcmp(path, kControl) == 0) {
    memset(st, 0, sizeof *st);
    st->st_mode = S_IFREG | 0666;
    st->st_nlink = 1;
    return 0;
  }
  DEAD_CHECK;
  char real[PATH_MAX];
  Backed(real, path);
  return lstat(real, st) == 0 ? 0 : -errno;
}

static int Readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                   enum fuse_readdir_flags flags) {
  (void)offset, (void)fi, (void)flags;
  MODEL_GUARD;
  DEAD_CHECK;
  char real[PATH_MAX];
  Backed(real, path);
  DIR* dir = opendir(real);
  if (!dir) return -errno;
  for (struct dirent* entry; (entry = readdir(dir)) != NULL;)
    fill(buf, entry->d_name, NULL, 0, static_cast<fuse_fill_dir_flags>(0));
  closedir(dir);
  return 0;
}

static int Open(const char* path, struct fuse_file_info* fi) {
  MODEL_GUARD;
  if (strcmp(path, kControl) == 0) {
    fi->fh = (uint64_t)-1;
    return 0;
  }
  DEAD_CHECK;
  if ((fi->flags & O_TRUNC) != 0) {
    if (PowerGoesAt()) return -EIO;
    TouchFile(path);
  }
  char real[PATH_MAX];
  Backed(real, path);
  const int fd = open(real, fi->flags & ~(O_CREAT | O_EXCL | O_NOCTTY));
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}

static int Create(const char* path, mode_t mode, struct fuse_file_info* fi) {
  MODEL_GUARD;
  DEAD_CHECK;
  if (PowerGoesAt()) return -EIO;
  TouchFolder(ParentOf(path));
  TouchFile(path);
  char real[PATH_MAX];
  Backed(real, path);
  const int fd = open(real, fi->flags | O_CREAT, mode);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  struct stat seen;
  // A new file's bytes are not durable before its first sync.
  if (modelOn && fstat(fd, &seen) == 0 && files.count(seen.st_ino) == 0) files[seen.st_ino] = FileState{};
  return 0;
}

static int Read(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
  (void)path;
  MODEL_GUARD;
  if (fi->fh == (uint64_t)-1) {
    char state[64];
    const int length = snprintf(state, sizeof state, "changements %lld%s\n", changes, powerOff ? " coupe" : "");
    if (offset >= length) return 0;
    const size_t given = std::min(size, (size_t)(length - offset));
    memcpy(buf, state + offset, given);
    return (int)given;
  }
  DEAD_CHECK;
  if (fault == kReadInterrupted) return -EINTR;
  const ssize_t got = pread((int)fi->fh, buf, size, offset);
  return got < 0 ? -errno : (int)got;
}

static int Write(const char* path, const char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
  MODEL_GUARD;
  if (fi->fh == (uint64_t)-1) {
    char line[128] = {0};
    memcpy(line, buf, size < sizeof line - 1 ? size : sizeof line - 1);
    const int set = SetFault(line);
    return set < 0 ? set : (int)size;
  }
  DEAD_CHECK;
  if (fault == kWrite && offset < writeTo && offset + (off_t)size > writeFrom) return -EIO;
  if (PowerGoesAt()) return -EIO;
  struct stat seen;
  if (modelOn && fstat((int)fi->fh, &seen) == 0) {
    if (files.count(seen.st_ino) == 0) {
      std::string durable((size_t)seen.st_size, '\0');
      // A file opened for writing only cannot be read through its handle:
      // through its path then, which names it still.
      if (pread((int)fi->fh, durable.data(), durable.size(), 0) != (ssize_t)durable.size())
        durable = path != NULL ? ReadWhole(Real(path)) : std::string();
      files[seen.st_ino] = FileState{durable, {}};
    }
    files[seen.st_ino].pending.push_back(PendingWrite{offset, std::string(buf, size), false});
  }
  const ssize_t put = pwrite((int)fi->fh, buf, size, offset);
  return put < 0 ? -errno : (int)put;
}

static int Fsync(const char* path, int dataOnly, struct fuse_file_info* fi) {
  (void)path;
  MODEL_GUARD;
  if (fi->fh == (uint64_t)-1) return 0;
  DEAD_CHECK;
  if (fault == kSync) return -EIO;
  if (PowerGoesAt()) return -EIO;
  struct stat seen;
  if (modelOn && fstat((int)fi->fh, &seen) == 0) files.erase(seen.st_ino);  // all its bytes are durable
  return (dataOnly ? fdatasync((int)fi->fh) : fsync((int)fi->fh)) == 0 ? 0 : -errno;
}

static int Fsyncdir(const char* path, int dataOnly, struct fuse_file_info* fi) {
  (void)dataOnly, (void)fi;
  MODEL_GUARD;
  DEAD_CHECK;
  if (PowerGoesAt()) return -EIO;
  folders.erase(strcmp(path, "/") == 0 ? std::string() : std::string(path));  // its names are durable
  return 0;
}

static int Mkdir(const char* path, mode_t mode) {
  MODEL_GUARD;
  DEAD_CHECK;
  if (PowerGoesAt()) return -EIO;
  TouchFolder(ParentOf(path));
  char real[PATH_MAX];
  Backed(real, path);
  if (mkdir(real, mode) != 0) return -errno;
  if (modelOn) folders[path] = {};
  return 0;
}

static int Rmdir(const char* path) {
  MODEL_GUARD;
  DEAD_CHECK;
  if (PowerGoesAt()) return -EIO;
  TouchFolder(ParentOf(path));
  char real[PATH_MAX];
  Backed(real, path);
  return rmdir(real) == 0 ? 0 : -errno;
}

static int Rename(const char* from, const char* to, unsigned int flags) {
  MODEL_GUARD;
  DEAD_CHECK;
  if (flags != 0) return -EINVAL;
  if (PowerGoesAt()) return -EIO;
  TouchFolder(ParentOf(from));
  TouchFolder(ParentOf(to));
  TouchFile(from);
  TouchFile(to);
  char realFrom[PATH_MAX], realTo[PATH_MAX];
  Backed(realFrom, from);
  Backed(realTo, to);
  return rename(realFrom, realTo) == 0 ? 0 : -errno;
}

static int Flush(const char* path, struct fuse_file_info* fi) {
  (void)path, (void)fi;
  return 0;
}

static int Release(const char* path, struct fuse_file_info* fi) {
  (void)path;
  MODEL_GUARD;
  if (fi->fh != (uint64_t)-1) close((int)fi->fh);
  return 0;
}

static int Truncate(const char* path, off_t size, struct fuse_file_info* fi) {
  MODEL_GUARD;
  if (strcmp(path, kControl) == 0 || (fi != NULL && fi->fh == (uint64_t)-1)) return 0;
  DEAD_CHECK;
  if (PowerGoesAt()) return -EIO;
  TouchFile(path);
  struct stat seen;
  if (modelOn && lstat(Real(path).c_str(), &seen) == 0 && files.count(seen.st_ino) != 0)
    files[seen.st_ino].pending.push_back(PendingWrite{size, "", true});
  if (fi != NULL) return ftruncate((int)fi->fh, size) == 0 ? 0 : -errno;
  char real[PATH_MAX];
  Backed(real, path);
  return truncate(real, size) == 0 ? 0 : -errno;
}

static int Unlink(const char* path) {
  MODEL_GUARD;
  DEAD_CHECK;
  if (PowerGoesAt()) return -EIO;
  TouchFolder(ParentOf(path));
  TouchFile(path);
  char real[PATH_MAX];
  Backed(real, path);
  return unlink(real) == 0 ? 0 : -errno;
}

static int Chmod(const char* path, mode_t mode, struct fuse_file_info* fi) {
  (void)fi;
  MODEL_GUARD;
  DEAD_CHECK;
  char real[PATH_MAX];
  Backed(real, path);
  return chmod(real, mode) == 0 ? 0 : -errno;
}

static int Utimens(const char* path, const struct timespec tv[2], struct fuse_file_info* fi) {
  (void)fi;
  MODEL_GUARD;
  DEAD_CHECK;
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
  // Nor any name or attribute kept by the kernel: a power loss changes the
  // backing folder behind its back.
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  return NULL;
}

static const struct fuse_operations kOperations = {
    .getattr = Getattr,
    .mkdir = Mkdir,
    .unlink = Unlink,
    .rmdir = Rmdir,
    .rename = Rename,
    .chmod = Chmod,
    .truncate = Truncate,
    .open = Open,
    .read = Read,
    .write = Write,
    .flush = Flush,
    .release = Release,
    .fsync = Fsync,
    .readdir = Readdir,
    .fsyncdir = Fsyncdir,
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
