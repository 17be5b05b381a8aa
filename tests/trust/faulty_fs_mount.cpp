/*
 * Starts the file system program as a child process, waits for its mount to show in /proc/mounts,
 * then drives it by plain reads and writes of its control file. Destruction unmounts first, then
 * finishes the child.
 */
#include "tests/trust/faulty_fs_mount.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

namespace trust {

using namespace std::chrono_literals;

FaultyFsMount::FaultyFsMount(const std::filesystem::path& backing, const std::filesystem::path& mountPoint,
                             std::chrono::seconds lifetime)
    : mountPoint_(mountPoint) {
  std::filesystem::create_directories(mountPoint);
  daemon_ = std::make_unique<Child>(
      ProcessRequest{{KORVANE_FAULTY_FS, backing.string(), mountPoint.string(), "-f"}, {}, lifetime});
  // Polls for at most 200 times 20 ms, 4 seconds, then returns either way, so a caller has to
  // check Mounted() itself.
  for (int i = 0; i < 200 && !Mounted(); ++i) std::this_thread::sleep_for(20ms);
}

FaultyFsMount::~FaultyFsMount() {
  umount2(mountPoint_.c_str(), MNT_DETACH);
  daemon_->Finish(5s);
}

bool FaultyFsMount::Mounted() const {
  std::ifstream mounts("/proc/mounts");
  for (std::string line; std::getline(mounts, line);)
    if (line.find(" " + mountPoint_.string() + " fuse") != std::string::npos) return true;
  return false;
}

void FaultyFsMount::Send(const std::string& line) const {
  const int fd = open((mountPoint_ / ".panne").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  // One write carries the whole command, because the file system parses each write by itself.
  ASSERT_EQ(write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size())) << line;
  close(fd);
}

int64_t FaultyFsMount::Changes() const {
  std::ifstream state(mountPoint_ / ".panne");
  std::string word;
  int64_t count = 0;
  // A reply of "changements 12 coupe" gives 12; the rest stays unread.
  state >> word >> count;
  return count;
}

}  // namespace trust
