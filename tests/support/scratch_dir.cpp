/*
 * Gives tests a folder of their own and the means to fill files, read them back and compare their
 * state. A test takes a Snapshot before and after the code it tries: equal snapshots show an
 * untouched file. Failures to make the folder or write a file are reported to gtest; the cleanup
 * ignores its errors.
 */
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

namespace test_support {

// Made with the standard library only, so that the tests of the Windows
// build use it as they are.
ScratchDir::ScratchDir() {
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The remainder keeps the number between 0 and 999999999.
    std::filesystem::path candidate = temp / ("korvane-" + std::to_string(random() % 1'000'000'000));
    std::error_code failed;
    // create_directory is false for a name that exists: another try.
    if (std::filesystem::create_directory(candidate, failed)) {
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, failed);
      path_ = std::move(candidate);
      return;
    }
  }
  // ASSERT_* returns from its function and cannot be used in a constructor, so path_ stays empty
  // and the test goes on, marked as failed.
  ADD_FAILURE() << "no scratch directory could be made in " << temp;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // A test may have taken the owner's bits off the folder; without them its entries could not be
  // removed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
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
  // Buffered bytes may fail to reach the file until the flush, so the check comes after it.
  out.flush();
  ASSERT_TRUE(out) << "cannot write " << path;
}

FileSnapshot Snapshot(const std::filesystem::path& path) {
  FileSnapshot snapshot;
  std::error_code failed;
  const std::filesystem::file_status status = std::filesystem::status(path, failed);
  // A missing file gives the default snapshot, so two snapshots of a missing file are equal.
  if (failed || !std::filesystem::exists(status)) return snapshot;
  snapshot.type = status.type();
  snapshot.permissions = status.permissions();
  // Read as the owner would: a table its owner may not read shows no bytes,
  // even to root.
  const bool ownerReads = (status.permissions() & std::filesystem::perms::owner_read) != std::filesystem::perms::none;
  if (snapshot.type == std::filesystem::file_type::regular && ownerReads) snapshot.bytes = ReadBytes(path);
  const auto mtime = std::filesystem::last_write_time(path, failed);
  if (!failed) {
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(mtime.time_since_epoch());
    // The count may be negative, and floor keeps the nanoseconds from 0 to 999999999: -1.25 s
    // gives -2 and 750000000.
    snapshot.mtimeSeconds = std::chrono::floor<std::chrono::seconds>(since).count();
    snapshot.mtimeNanoseconds = (since - std::chrono::floor<std::chrono::seconds>(since)).count();
  }
  return snapshot;
}

void AgeModificationTime(const std::filesystem::path& path) {
  const std::chrono::sys_seconds newYear2001{std::chrono::seconds(978307200)};
  std::error_code failed;
  std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(newYear2001), failed);
  ASSERT_FALSE(failed) << path << ": " << failed.message();
}

std::string DescribeDifferences(std::string_view before, std::string_view after) {
  std::ostringstream out;
  // For "abc" and "axcd" the text is "size 3 -> 4; 1 "; equal texts give "".
  if (before.size() != after.size()) out << "size " << before.size() << " -> " << after.size() << "; ";
  for (size_t i = 0; i < std::min(before.size(), after.size()); ++i)
    if (before[i] != after[i]) out << i << ' ';
  return out.str();
}

}  // namespace test_support
