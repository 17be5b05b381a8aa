#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "dbf/env.h"
#include "dbf/error.h"
#include "dbf/system_handle.h"

namespace dbf {

// The one file a table lives in, reached through a single descriptor. This is
// the engine's only contact with the operating system: its implementation is
// one platform file (file_posix.cpp), so another system's opening, locking and
// error texts go in a file of their own beside it.
//
// Every failure is an Error with a French message. The open, the lock, the
// reads, the writes, the write-back and the sync go through the Env the file
// is opened with (env.h). A call the system interrupts is tried again a
// bounded number of times, and not at all once the Env says the caller asked
// to stop.
class File {
 public:
  // Opens an existing regular file for reading and writing; refuses anything
  // else (a directory, a FIFO, a device) before opening it in a way that
  // could block or write. A symbolic link is followed: its target is opened.
  // With `exclusive`, the file is locked against every other open, in this
  // process or another, until Close; a file held elsewhere fails with InUse.
  static Result<File> Open(Env& env, const std::filesystem::path& path, bool exclusive);

  // Opens an existing regular file for reading only, with the same refusals
  // as Open. With `locked`, the file is held with a shared lock: other
  // readers may hold it too, but an exclusive open (a writer) fails with
  // InUse while it is held, and it fails with InUse while a writer holds it.
  // Writing through such a file fails.
  static Result<File> OpenForReading(Env& env, const std::filesystem::path& path, bool locked);

  // Move-only, through its handle; destroying an open file closes it.
  File() = default;

  bool IsOpen() const { return handle_.IsOpen(); }

  // The file's size in bytes, as it is now.
  Result<uint64_t> Size() const;

  // Reads exactly into.size() bytes at `offset`; reaching the end of the
  // file first is an Io error.
  Result<void> ReadAt(uint64_t offset, std::span<char> into) const;

  // Writes all of `from` at `offset`, never past the end of the file as it
  // is at the moment of the write: a file that another program has made
  // shorter is not grown back, the write fails instead. After a failed
  // write the file's cached pages are dropped (see Sync).
  // The write is handed on to the device at once, and the call returns only
  // once the writes before it have reached it (on Linux; elsewhere the
  // sync does it all): a slow device slows the writer down as it goes
  // rather than all at once at the sync. A write of an earlier call that the
  // device refused fails this one. `pacedFrom`: the writes waited for are
  // those from this offset on, for writers that share a file among threads,
  // each its own stretch, so that none waits for the others'.
  Result<void> WriteAt(uint64_t offset, std::span<const char> from, uint64_t pacedFrom = 0);
  // Waits until the writes of the bytes [from, before) have reached the
  // device (on Linux; elsewhere the sync does it all), for writers whose
  // writes do not follow each other in the file: each waits for its own
  // write before the last, not for the others'. A write-back the device
  // refused fails the call, as it fails WriteAt.
  Result<void> WaitWrittenBack(uint64_t from, uint64_t before);

  // Makes everything written so far durable on the device. When that fails
  // the system may keep pages in its cache that the device never received,
  // and a later open would read them as if they were written: they are
  // dropped, so that the next reader sees what the device holds.
  Result<void> Sync();

  // Whether `path` still names this file (the same file, not a copy moved
  // over it) and the file still has a name at all: fails with a message
  // that says which, so that changes that went to a replaced or removed
  // file are never reported as made to the table at `path`.
  Result<void> StillNamedBy(const std::filesystem::path& path) const;

  // Releases the locks and the handle. Closing twice is harmless.
  void Close() { handle_.Close(); }

 private:
  static Result<File> OpenRegular(Env& env, const std::filesystem::path& path, bool writable, bool locked);
  File(Env& env, intptr_t handle, bool writable) : env_(&env), handle_(handle), writable_(writable) {}
  Env* env_ = &SystemEnv();  // a closed file fails its calls as the system does
  SystemHandle handle_;
  bool writable_ = false;
};

}  // namespace dbf
