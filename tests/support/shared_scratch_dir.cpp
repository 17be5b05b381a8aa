/*
 * Opens a scratch folder to other users and handles the immutable flag through Linux ioctls. The
 * derived destructor runs before ScratchDir's, so the flags are lifted by the time remove_all
 * runs.
 */
#include "tests/support/shared_scratch_dir.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace test_support {
namespace fs = std::filesystem;

SharedScratchDir::SharedScratchDir() {
  std::error_code ignored;
  // Replaces the owner-only mode set by the base constructor with rwxr-xr-x.
  fs::permissions(Path(),
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec,
                  ignored);
}

// An immutable file cannot be removed, not even by root.
SharedScratchDir::~SharedScratchDir() {
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Path(), ignored)) {
    if (entry.is_regular_file(ignored) && !entry.is_symlink(ignored)) SetImmutable(entry.path(), false);
  }
}

bool SetImmutable(const fs::path& path, bool immutable) {
  // Read access is enough for the flag calls, and an immutable file refuses to open for writing.
  // O_NONBLOCK keeps a FIFO from blocking the open; O_NOFOLLOW makes a link fail.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    // FS_IOC_SETFLAGS writes the whole set, so the other flags just read are kept.
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
}

}  // namespace test_support
