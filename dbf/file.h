#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "dbf/error.h"

namespace dbf {

// The one file a table lives in, reached through a single descriptor. This is
// the engine's only contact with the operating system: its implementation is
// one platform file (file_posix.cpp), so another system's opening, locking and
// error texts go in a file of their own beside it.
//
// Every failure is an Error with a French message; planned faults of
// fault_injection.h are honoured before each open, read, write and sync.
class File {
 public:
  // Opens an existing regular file for reading and writing; refuses anything
  // else (a directory, a FIFO, a device) before opening it in a way that
  // could block or write. A symbolic link is followed: its target is opened.
  // With `exclusive`, the file is locked against every other open, in this
  // process or another, until Close; a file held elsewhere fails with InUse.
  static Result<File> Open(const std::filesystem::path& path, bool exclusive);

  File() = default;
  File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.handle_;
      other.handle_ = -1;
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { Close(); }

  bool IsOpen() const { return handle_ >= 0; }

  // The file's size in bytes, as it is now.
  Result<uint64_t> Size() const;

  // Reads exactly into.size() bytes at `offset`; reaching the end of the
  // file first is an Io error.
  Result<void> ReadAt(uint64_t offset, std::span<char> into) const;

  // Writes all of `from` at `offset`.
  Result<void> WriteAt(uint64_t offset, std::span<const char> from);

  // Makes everything written so far durable on the device.
  Result<void> Sync();

  // Releases the locks and the descriptor. Closing twice is harmless.
  void Close();

 private:
  explicit File(intptr_t handle) : handle_(handle) {}
  intptr_t handle_ = -1;
};

}  // namespace dbf
