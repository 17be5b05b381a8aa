// The system's calls on POSIX systems: stat, open, pread, pwrite, fsync,
// the locks, the write-back and the folders' calls, each made once.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "dbf/env.h"
#include "dbf/system_handle.h"

namespace dbf {
namespace {

FileStatus StatusFrom(const struct stat& seen) {
  FileStatus status;
  status.kind = S_ISREG(seen.st_mode)    ? FileStatus::Kind::Regular
                : S_ISDIR(seen.st_mode)  ? FileStatus::Kind::Directory
                : S_ISFIFO(seen.st_mode) ? FileStatus::Kind::Fifo
                : S_ISLNK(seen.st_mode)  ? FileStatus::Kind::Link
                                         : FileStatus::Kind::Other;
  status.device = static_cast<uint64_t>(seen.st_dev);
  status.inode = static_cast<uint64_t>(seen.st_ino);
  status.size = static_cast<uint64_t>(seen.st_size);
  status.links = static_cast<uint64_t>(seen.st_nlink);
  status.usersOwn = seen.st_uid == ::geteuid();
  status.othersMayWrite = (seen.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  return status;
}

class PosixEnv final : public Env {
 public:
  int OpenFile(const std::filesystem::path& path, bool writable, bool /*locked*/, intptr_t& handle) override {
    // O_NONBLOCK: a FIFO put in the table's place between the caller's look
    // and this open does not hang it; the caller clears the flag.
    const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno;
    handle = fd;
    return 0;
  }

  int ReadAt(intptr_t handle, uint64_t offset, std::span<char> into, size_t& got) override {
    const ssize_t read = ::pread(static_cast<int>(handle), into.data(), into.size(), static_cast<off_t>(offset));
    if (read < 0) return errno;
    got = static_cast<size_t>(read);
    return 0;
  }

  int WriteAt(intptr_t handle, uint64_t offset, std::span<const char> from, size_t& put) override {
    const ssize_t written = ::pwrite(static_cast<int>(handle), from.data(), from.size(), static_cast<off_t>(offset));
    if (written < 0) return errno;
    put = static_cast<size_t>(written);
    return 0;
  }

  int Sync(intptr_t handle) override { return ::fsync(static_cast<int>(handle)) == 0 ? 0 : errno; }

  int StatusOf(const std::filesystem::path& path, bool followLink, FileStatus& status) override {
    struct stat seen {};
    if ((followLink ? ::stat(path.c_str(), &seen) : ::lstat(path.c_str(), &seen)) != 0) return errno;
    status = StatusFrom(seen);
    return 0;
  }

  int StatusOfHandle(intptr_t handle, FileStatus& status) override {
    struct stat seen {};
    if (::fstat(static_cast<int>(handle), &seen) != 0) return errno;
    status = StatusFrom(seen);
    return 0;
  }

  // Both locks over the whole file: flock for programs that use it, an
  // open-file-description lock for those that use fcntl. Both conflict
  // between two descriptions of one process, so a second open here meets
  // them too.
  int LockFile(intptr_t handle, bool exclusive) override {
    const int fd = static_cast<int>(handle);
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) return errno;
    struct flock whole {};
    whole.l_type = exclusive ? F_WRLCK : F_RDLCK;
    whole.l_whence = SEEK_SET;
    whole.l_start = 0;
    whole.l_len = 0;  // to the end of the file, however it grows
    return ::fcntl(fd, F_OFD_SETLK, &whole) == 0 ? 0 : errno;
  }

  int StartWriteBack(intptr_t handle, uint64_t offset, size_t length) override {
#if defined(__linux__)
    return ::sync_file_range(static_cast<int>(handle), static_cast<off_t>(offset), static_cast<off_t>(length),
                             SYNC_FILE_RANGE_WRITE) == 0
               ? 0
               : errno;
#else
    (void)handle, (void)offset, (void)length;
    return 0;
#endif
  }

  int WaitWriteBack(intptr_t handle, uint64_t from, uint64_t before) override {
#if defined(__linux__)
    // Pages whose write-back the start left for later (a busy device) are
    // written now too: what this returns on has reached the device.
    return ::sync_file_range(static_cast<int>(handle), static_cast<off_t>(from), static_cast<off_t>(before - from),
                             SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) == 0
               ? 0
               : errno;
#else
    (void)handle, (void)from, (void)before;
    return 0;
#endif
  }

  int CreateJournal(const std::filesystem::path& path, intptr_t& handle) override {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK,
                          0600);
    if (fd < 0) return errno;
    handle = fd;
    return 0;
  }

  int WriteJournalAt(intptr_t handle, uint64_t offset, std::span<const char> from, size_t& put) override {
    return WriteAt(handle, offset, from, put);
  }

  int SyncJournal(intptr_t handle) override { return Sync(handle); }

  int TruncateJournal(intptr_t handle, uint64_t size) override {
    return ::ftruncate(static_cast<int>(handle), static_cast<off_t>(size)) == 0 ? 0 : errno;
  }

  int RenameJournal(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }

  int OpenJournal(const std::filesystem::path& path, intptr_t& handle) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    handle = fd;
    return 0;
  }

  int ReadJournalAt(intptr_t handle, uint64_t offset, std::span<char> into, size_t& got) override {
    return ReadAt(handle, offset, into, got);
  }

  int MakeFolder(const std::filesystem::path& path) override { return ::mkdir(path.c_str(), 0700) == 0 ? 0 : errno; }

  int SyncFolder(const std::filesystem::path& path) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
  }

  int RemoveFile(const std::filesystem::path& path) override { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

  int ListFolder(const std::filesystem::path& path, std::vector<std::filesystem::path>& names) override {
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) return errno;
    int error = 0;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(folder);
      if (entry == nullptr) {
        error = errno;
        break;
      }
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(folder);
    return error;
  }
};

}  // namespace

void SystemHandle::Close() {
  if (!IsOpen()) return;
  // Closing the only descriptor of an open file description releases the
  // locks held through it.
  ::close(static_cast<int>(value_));
  value_ = kNone;
}

Env& SystemEnv() {
  static PosixEnv system;
  return system;
}

}  // namespace dbf
