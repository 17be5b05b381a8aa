#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace test_support {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvane-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  ASSERT_TRUE(out) << "cannot write " << path;
}

FileSnapshot Snapshot(const std::filesystem::path& path) {
  FileSnapshot snapshot;
  snapshot.bytes = ReadBytes(path);
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    snapshot.mtimeSeconds = info.st_mtim.tv_sec;
    snapshot.mtimeNanoseconds = info.st_mtim.tv_nsec;
  }
  return snapshot;
}

void AgeModificationTime(const std::filesystem::path& path) {
  const struct timespec times[2] = {{978307200, 0}, {978307200, 0}};  // 1 January 2001
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::string DescribeDifferences(std::string_view before, std::string_view after) {
  std::ostringstream out;
  if (before.size() != after.size()) out << "size " << before.size() << " -> " << after.size() << "; ";
  for (size_t i = 0; i < std::min(before.size(), after.size()); ++i)
    if (before[i] != after[i]) out << i << ' ';
  return out.str();
}

}  // namespace test_support
