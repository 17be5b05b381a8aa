#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

// A fresh directory under the system's temporary folder, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The whole content of a file ("" when it cannot be read).
std::string ReadBytes(const std::filesystem::path& path);
// Replaces the file's content; fails the test when it cannot.
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);

// What a file looks like, to show that nothing touched it: its type,
// permissions, modification time and, for a regular file its owner may read,
// its bytes. A FIFO is never opened; a link is followed.
struct FileSnapshot {
  std::filesystem::file_type type = std::filesystem::file_type::not_found;
  std::filesystem::perms permissions = std::filesystem::perms::none;
  std::string bytes;
  long long mtimeSeconds = 0;
  long long mtimeNanoseconds = 0;
  bool operator==(const FileSnapshot&) const = default;
};
FileSnapshot Snapshot(const std::filesystem::path& path);
// Sets the file's modification time far in the past, so that any later
// write shows (a write within the same clock tick would not).
void AgeModificationTime(const std::filesystem::path& path);

// The byte offsets at which two equally long texts differ.
std::string DescribeDifferences(std::string_view before, std::string_view after);

}  // namespace test_support
