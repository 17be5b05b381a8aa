#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "dbf/env.h"
#include "dbf/error.h"
#include "dbf/system_handle.h"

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
//
// These calls, the folder calls below and JournalReader go through `env`:
// the looks at a file, the folder's making and sync, the journal's removal,
// its open and its reads.
Result<FileIdentity> IdentityOf(Env& env, const std::filesystem::path& path);

// The folder that keeps the journals of the runs, made when missing (only
// the user can enter it): $XDG_STATE_HOME/korvane, by default
// ~/.local/state/korvane; %LOCALAPPDATA%\Korvane on Windows. A folder that
// is not the user's own, or that others may write into, is refused: a
// journal found there could have been put there by anyone.
Result<std::filesystem::path> JournalFolder(Env& env);

// Makes `folder` when missing, private to the user, and checks it as
// JournalFolder does.
Result<void> MakePrivateFolder(Env& env, const std::filesystem::path& folder);

// Makes the names made, renamed or removed in `folder` durable (nothing on
// Windows, whose file system journals its names).
Result<void> SyncFolder(Env& env, const std::filesystem::path& folder);

// Removes the journal at `path` and makes its removal durable.
Result<void> RemoveJournal(Env& env, const std::filesystem::path& path);

// The names of what `folder` holds; none when it is missing.
Result<std::vector<std::filesystem::path>> FolderEntries(Env& env, const std::filesystem::path& folder);

// A journal opened for reading: a regular file, reached without following a
// symbolic link and without waiting (a FIFO or a device is refused at once),
// the user's own and writable by nobody else.
class JournalReader {
 public:
  static Result<JournalReader> Open(Env& env, const std::filesystem::path& path);

  // Move-only, through its handle; destroying an open reader closes it.
  JournalReader() = default;

  uint64_t Size() const { return size_; }
  // Reads bytes.size() bytes at `offset`, fewer only at the end of the file.
  Result<size_t> ReadAt(uint64_t offset, std::span<char> bytes) const;
  void Close() { handle_.Close(); }

 private:
  JournalReader(Env& env, intptr_t handle, uint64_t size) : env_(&env), handle_(handle), size_(size) {}
  Env* env_ = &SystemEnv();  // a closed reader fails its reads as the system does
  SystemHandle handle_;
  uint64_t size_ = 0;
};

// A journal being written, readable and writable by its owner only. It is
// made under a name of its own beside `path` and takes the place of an older
// journal there only at Publish, so that a run killed before that leaves the
// older journal whole. Its creation, writes and sync go through the Env it
// is created with.
class JournalFile {
 public:
  static Result<JournalFile> Create(Env& env, const std::filesystem::path& path);
  // Renames the file to the path given to Create, replacing what is there,
  // and makes the new name durable.
  Result<void> Publish();

  // Move-only, through its handle; destroying an open journal file closes it.
  JournalFile() = default;

  bool IsOpen() const { return handle_.IsOpen(); }
  Result<void> WriteAt(uint64_t offset, std::span<const char> bytes);
  // Cuts the file to `size` bytes.
  Result<void> Truncate(uint64_t size);
  Result<void> Sync();
  void Close() { handle_.Close(); }
  // Closes the file and, when it was never put in place, removes it: what a
  // run leaves when it wrote nothing to its table.
  void Discard() {
    handle_.Close();
    if (!published_ && !staging_.empty()) (void)env_->RemoveFile(staging_);
    staging_.clear();
  }

 private:
  JournalFile(Env& env, intptr_t handle, std::filesystem::path path, std::filesystem::path staging)
      : env_(&env), handle_(handle), path_(std::move(path)), staging_(std::move(staging)) {}
  Env* env_ = &SystemEnv();  // a closed file fails its calls as the system does
  SystemHandle handle_;
  std::filesystem::path path_;     // where the journal belongs
  std::filesystem::path staging_;  // where it is made
  bool published_ = false;
};

}  // namespace dbf
