#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "dbf/error.h"

namespace dbf {

// What tells one file from another on its volume, and its size: a table is
// undone only when it is still the very file that was changed.
struct FileIdentity {
  uint64_t device = 0;  // st_dev; the volume serial number on Windows
  uint64_t inode = 0;   // st_ino; the file index on Windows
  uint64_t size = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path` (a symbolic link is followed). Works
// while the table is held for exclusive use.
Result<FileIdentity> IdentityOf(const std::filesystem::path& path);

// The folder that keeps the journals of the runs, made when missing (only
// the user can enter it): $XDG_STATE_HOME/korvane, by default
// ~/.local/state/korvane; %LOCALAPPDATA%\Korvane on Windows.
Result<std::filesystem::path> JournalFolder();

// A journal being written: created empty (replacing an older one), readable
// and writable by its owner only.
class JournalFile {
 public:
  static Result<JournalFile> Create(const std::filesystem::path& path);

  JournalFile() = default;
  JournalFile(JournalFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
  JournalFile& operator=(JournalFile&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.handle_;
      other.handle_ = -1;
    }
    return *this;
  }
  JournalFile(const JournalFile&) = delete;
  JournalFile& operator=(const JournalFile&) = delete;
  ~JournalFile() { Close(); }

  bool IsOpen() const { return handle_ >= 0; }
  Result<void> WriteAt(uint64_t offset, std::span<const char> bytes);
  Result<void> Sync();
  void Close();

 private:
  explicit JournalFile(intptr_t handle) : handle_(handle) {}
  intptr_t handle_ = -1;
};

}  // namespace dbf
