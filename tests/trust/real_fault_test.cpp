// Faults made real instead of injected: korvane-cli on a FUSE file system
// that fails chosen calls, and on ext4 over a loop device whose backing file
// lies on that FUSE file system, so that the block device itself fails its
// writes. Needs root, /dev/fuse, losetup and mkfs.ext4: skipped with the
// reason where the machine lacks one.
#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "tests/trust/cli_command.h"
#include "tests/trust/faulty_fs_mount.h"
#include "tests/trust/process.h"
#include "tests/trust/trust_cases.h"
#include "tools/trust_corpus.h"

namespace trust {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Why this machine cannot make the fault real, or nothing.
std::optional<std::string> MissingForFuse() {
  if (std::string(KORVANE_FAULTY_FS).empty()) return "built without libfuse3";
  if (geteuid() != 0) return "mounting needs root";
  if (access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse";
  return std::nullopt;
}

std::optional<std::string> MissingForLoop() {
  if (auto missing = MissingForFuse()) return missing;
  if (!Shell("command -v losetup") || !Shell("command -v mkfs.ext4")) return "no losetup or mkfs.ext4";
  if (access("/dev/loop-control", R_OK | W_OK) != 0) return "no /dev/loop-control";
  return std::nullopt;
}

// An ext4 file system in `image`, mounted at `mountPoint` through a loop
// device while the object lives.
class LoopExt4 {
 public:
  LoopExt4(const fs::path& image, const fs::path& mountPoint) : mountPoint_(mountPoint) {
    fs::create_directories(mountPoint);
    FILE* attached = popen(("losetup -f --show " + Quoted(image)).c_str(), "r");
    char device[64] = {0};
    if (attached != nullptr) {
      if (fgets(device, sizeof device, attached) == nullptr) device[0] = 0;
      pclose(attached);
    }
    device_ = std::string(device).substr(0, std::strcspn(device, "\n"));
    mounted_ = !device_.empty() && mount(device_.c_str(), mountPoint.c_str(), "ext4", 0, "") == 0;
  }
  ~LoopExt4() { Unmount(); }
  bool Mounted() const { return mounted_; }
  void Unmount() {
    if (mounted_) umount2(mountPoint_.c_str(), 0);
    mounted_ = false;
    if (!device_.empty()) Shell("losetup -d " + device_);
    device_.clear();
  }

 private:
  fs::path mountPoint_;
  std::string device_;
  bool mounted_ = false;
};

// Where the file's bytes lie on its device: the first and past-the-last byte.
std::optional<std::pair<uint64_t, uint64_t>> DeviceRange(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return std::nullopt;
  constexpr unsigned kExtents = 64;
  std::vector<char> buffer(sizeof(fiemap) + kExtents * sizeof(fiemap_extent));
  auto* map = reinterpret_cast<fiemap*>(buffer.data());
  map->fm_length = FIEMAP_MAX_OFFSET;
  map->fm_flags = FIEMAP_FLAG_SYNC;
  map->fm_extent_count = kExtents;
  const bool mapped = ioctl(fd, FS_IOC_FIEMAP, map) == 0 && map->fm_mapped_extents > 0;
  close(fd);
  if (!mapped) return std::nullopt;
  uint64_t first = UINT64_MAX, end = 0;
  for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
    first = std::min<uint64_t>(first, map->fm_extents[i].fe_physical);
    end = std::max<uint64_t>(end, map->fm_extents[i].fe_physical + map->fm_extents[i].fe_length);
  }
  return std::make_pair(first, end);
}

ProcessResult CliRun(const fs::path& table) { return RunProcess({CliRunCommand(table), {}, 60s}); }

int64_t Matching(const DamagedCase& table, const std::string& bytes, char digit) {
  int64_t count = 0;
  for (int64_t r = 0; r < table.records; ++r)
    count += bytes[table.headerLength + static_cast<size_t>(r) * table.recordLength + *table.telOffset] == digit;
  return count;
}

// The device fails the writes of the table's blocks: the run fails at its
// sync. The system then keeps the new bytes in its cache as if written; the
// next run must see the old bytes the device holds, and redo the records.
// After a remount, the device holds the finished job.
TEST(RealFaults, AWriteBackTheDeviceRefusedIsRedoneByTheNextRun) {
  if (auto missing = MissingForLoop()) GTEST_SKIP() << *missing;
  ScratchDir dir;
  const fs::path backing = dir.Path() / "dessous";
  fs::create_directories(backing);
  const fs::path image = backing / "disque.img";
  ASSERT_TRUE(Shell("truncate -s 32M " + Quoted(image) + " && mkfs.ext4 -q -F " + Quoted(image)));
  const DamagedCase table = HandledCase("directory", DirectoryTable(30000), kDirectoryTelField, 30000);
  const int64_t matching = Matching(table, table.bytes, '0');
  ASSERT_GT(matching, 0);
  {
    FaultyFsMount fuse(backing, dir.Path() / "fuse", 120s);
    if (!fuse.Mounted()) GTEST_SKIP() << "the FUSE file system cannot be mounted here";
    LoopExt4 ext4(dir.Path() / "fuse" / "disque.img", dir.Path() / "ext4");
    if (!ext4.Mounted()) GTEST_SKIP() << "ext4 over a loop device cannot be mounted here";
    const fs::path path = dir.Path() / "ext4" / "ANNUAIRE.DBF";
    WriteBytes(path, table.bytes);
    ASSERT_TRUE(Shell("sync"));
    const auto range = DeviceRange(path);
    ASSERT_TRUE(range) << "no extent map for the table";

    fuse.Send("ecriture " + std::to_string(range->first) + " " + std::to_string(range->second));
    const ProcessResult failed = CliRun(path);
    EXPECT_EQ(failed.exitCode, 1) << failed.out << failed.err;
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err.find("ne sont peut-être pas sur le disque"), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("relancer la transformation"), std::string::npos) << failed.err;

    fuse.Send("aucune");
    const ProcessResult again = CliRun(path);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find(std::to_string(matching) + " modifiés"), std::string::npos)
        << "the second run did not see what the device holds: " << again.out;
    ext4.Unmount();
  }
  // The device itself, mounted again without the FUSE layer.
  LoopExt4 remounted(image, dir.Path() / "relu");
  ASSERT_TRUE(remounted.Mounted());
  const std::string after = ReadBytes(dir.Path() / "relu" / "ANNUAIRE.DBF");
  EXPECT_EQ(Matching(table, after, '0'), 0);
  EXPECT_TRUE(after == ExpectedAfterRun(table, table.bytes, after)) << "the device holds another table";
}

// The same trouble without ext4: the FUSE file system's own answers reach
// korvane-cli as they are. A failed sync is told as such; a read that is
// interrupted every time ends the run after a bounded number of tries.
TEST(RealFaults, AFileSystemThatFailsItsCallsIsToldAndNeverSpins) {
  if (auto missing = MissingForFuse()) GTEST_SKIP() << *missing;
  ScratchDir dir;
  const fs::path backing = dir.Path() / "dessous";
  fs::create_directories(backing);
  const DamagedCase table = HandledCase("directory", DirectoryTable(30000), kDirectoryTelField, 30000);
  FaultyFsMount fuse(backing, dir.Path() / "fuse", 120s);
  if (!fuse.Mounted()) GTEST_SKIP() << "the FUSE file system cannot be mounted here";
  const fs::path path = dir.Path() / "fuse" / "ANNUAIRE.DBF";
  const struct {
    const char* fault;
    const char* says;
    bool written;  // whether records reached the file before the failure
  } cases[] = {
      {"sync", "L'enregistrement sur disque a échoué : erreur d'entrée-sortie", true},
      {"ecriture 0 1000000000", "L'écriture dans le fichier a échoué : erreur d'entrée-sortie", false},
      {"lecture-eintr", "le système a interrompu l'opération 64 fois de suite", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    fuse.Send("aucune");
    WriteBytes(path, table.bytes);
    fuse.Send(c.fault);
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult run = CliRun(path);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << "korvane-cli spun";
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    fuse.Send("aucune");
    const std::string after = ReadBytes(path);
    if (!c.written) {
      EXPECT_TRUE(after == table.bytes) << "the table was changed";
    }
  }
}

// A table on a read-only file system (as on a CD): listed and simulated,
// which only read; a run is refused before any write and says why.
TEST(RealFaults, ATableOnAReadOnlyFileSystemIsListedAndSimulatedButNotRun) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  ScratchDir dir;
  const fs::path mountPoint = dir.Path() / "cd";
  fs::create_directories(mountPoint);
  if (mount("korvane-test", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
  const fs::path path = mountPoint / "ANNUAIRE.DBF";
  WriteBytes(path, SampleTable().bytes);
  ASSERT_EQ(mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  const FileSnapshot before = Snapshot(path);

  const ProcessResult listing = RunProcess({{KORVANE_CLI, "--liste-champs", path.string()}, {}, 20s});
  EXPECT_EQ(listing.exitCode, 0) << listing.err;
  EXPECT_NE(listing.out.find("TEL"), std::string::npos) << listing.out;
  const ProcessResult simulated = RunProcess({CliRunCommand(path, true), {}, 20s});
  EXPECT_EQ(simulated.exitCode, 0) << simulated.err;
  EXPECT_NE(simulated.out.find("3 seraient modifiés"), std::string::npos) << simulated.out;
  const ProcessResult run = CliRun(path);
  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_NE(run.err.find("le support est en lecture seule"), std::string::npos) << run.err;
  EXPECT_TRUE(before == Snapshot(path));
  umount2(mountPoint.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace trust
