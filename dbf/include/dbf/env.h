#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace dbf {

// What the system says of a file: what tells it from another, its size,
// its kind, and who may change it.
struct FileStatus {
  enum class Kind { Regular, Directory, Fifo, Link, Other };
  Kind kind = Kind::Other;
  uint64_t device = 0;  // st_dev; the volume serial number on Windows
  uint64_t inode = 0;   // st_ino; the file index on Windows
  uint64_t size = 0;
  uint64_t links = 0;           // the names it has; 0 once removed
  bool usersOwn = true;         // the user running the program owns it (always, on Windows)
  bool othersMayWrite = false;  // its group or others may write it (never, on Windows)
};

// The calls by which the engine's files reach the operating system: the
// table's file (look, open, lock, read, write, write-back, sync), the journal
// being written (create, write, cut, sync, put in place), the journals read
// back (open, read) and their folders (make, sync, list, remove a journal). A
// Context holds one, and every table opened through it goes through it, with
// the journals of a run or an undo on that table; SystemEnv() is the one the
// program uses. A test passes one of its own that fails a call, counts the
// calls or acts as another program would between two of them.
//
// The threads that share a large table's passes are started through it too
// (StartThread), so that a test meets a system that starts no more.
//
// The Env also carries the caller's stop request (StopRequested), asked
// where the engine would otherwise keep going without reaching a record
// boundary: while the system keeps interrupting one call.
//
// Each call is one attempt at one system call (a folder's sync or listing:
// the few calls it takes), and returns 0 or the system's error code (an errno value; on Windows, a GetLastError code).
// Retrying an interrupted call, wording the error and cleaning up after it
// stay with the caller (file_*.cpp, journal_file_*.cpp), so that an Env
// that fails a call meets the very code a failing system would.
//
// A handle is a descriptor on POSIX, a HANDLE on Windows.
class Env {
 public:
  virtual ~Env() = default;

  // Opens the existing file at `path`, for reading and writing or for
  // reading only. With `locked` on Windows the open itself keeps others out
  // (share mode); on POSIX the caller locks the descriptor afterwards.
  virtual int OpenFile(const std::filesystem::path& path, bool writable, bool locked, intptr_t& handle) = 0;
  // Reads at most into.size() bytes at `offset`; `got` is 0 at the end.
  virtual int ReadAt(intptr_t handle, uint64_t offset, std::span<char> into, size_t& got) = 0;
  // Writes at most from.size() bytes at `offset`.
  virtual int WriteAt(intptr_t handle, uint64_t offset, std::span<const char> from, size_t& put) = 0;
  virtual int Sync(intptr_t handle) = 0;
  // What the system says of the file at `path`, of its link itself when
  // `followLink` is false (stat, lstat), or of an opened file (fstat).
  virtual int StatusOf(const std::filesystem::path& path, bool followLink, FileStatus& status) = 0;
  virtual int StatusOfHandle(intptr_t handle, FileStatus& status) = 0;
  // Locks the whole opened table against other opens: exclusive for a
  // writer, shared for a reader (POSIX: flock and an open-file-description
  // lock; nothing on Windows, where the open's share mode did it). A lock
  // held elsewhere is EWOULDBLOCK, EAGAIN or EACCES.
  virtual int LockFile(intptr_t handle, bool exclusive) = 0;
  // Hands the `length` bytes just written at `offset` on to the device (a
  // hint, whose failure the caller ignores); waits for the write-back of the
  // bytes [from, before) and returns its error (Linux; 0 elsewhere).
  virtual int StartWriteBack(intptr_t handle, uint64_t offset, size_t length) = 0;
  virtual int WaitWriteBack(intptr_t handle, uint64_t from, uint64_t before) = 0;

  // Creates (or empties) the journal file at `path`, for writing, the
  // user's own.
  virtual int CreateJournal(const std::filesystem::path& path, intptr_t& handle) = 0;
  virtual int WriteJournalAt(intptr_t handle, uint64_t offset, std::span<const char> from, size_t& put) = 0;
  virtual int SyncJournal(intptr_t handle) = 0;
  // Cuts the journal file to `size` bytes.
  virtual int TruncateJournal(intptr_t handle, uint64_t size) = 0;
  // Puts the journal made at `from` in the place of `to`, replacing what is
  // there, in one step.
  virtual int RenameJournal(const std::filesystem::path& from, const std::filesystem::path& to) = 0;

  // Opens the journal at `path` for reading, without following a symbolic
  // link and without waiting (a FIFO opens at once).
  virtual int OpenJournal(const std::filesystem::path& path, intptr_t& handle) = 0;
  // Reads at most into.size() bytes at `offset`; `got` is 0 at the end.
  virtual int ReadJournalAt(intptr_t handle, uint64_t offset, std::span<char> into, size_t& got) = 0;
  // Makes the folder `path`, that only the user may enter (EEXIST when
  // something is there).
  virtual int MakeFolder(const std::filesystem::path& path) = 0;
  // Makes the names made, renamed or removed in the folder durable (nothing
  // on Windows, whose file system journals its names).
  virtual int SyncFolder(const std::filesystem::path& path) = 0;
  // Removes the file at `path` (ENOENT, or the Windows code, when missing).
  virtual int RemoveFile(const std::filesystem::path& path) = 0;
  // The names of what the folder `path` holds (ENOENT, or the Windows code,
  // when it is missing).
  virtual int ListFolder(const std::filesystem::path& path, std::vector<std::filesystem::path>& names) = 0;

  // Starts `body` on a thread of its own, put in `thread`; the system's
  // error code when it starts none (too many threads, too little memory).
  virtual int StartThread(std::function<void()> body, std::thread& thread) {
    try {
      thread = std::thread(std::move(body));
      return 0;
    } catch (const std::system_error& error) {
      return error.code().value() != 0 ? error.code().value() : EAGAIN;
    }
  }
  // Whether the user asked to stop. Safe to call from any thread.
  virtual bool StopRequested() const { return false; }
};

// An Env that hands every call on to another: a caller that changes one call
// (its own stop request, a test's failure) derives from it and overrides
// that call alone.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env& target) : target_(target) {}
  Env& Target() const { return target_; }

  int OpenFile(const std::filesystem::path& path, bool writable, bool locked, intptr_t& handle) override {
    return target_.OpenFile(path, writable, locked, handle);
  }
  int ReadAt(intptr_t handle, uint64_t offset, std::span<char> into, size_t& got) override {
    return target_.ReadAt(handle, offset, into, got);
  }
  int WriteAt(intptr_t handle, uint64_t offset, std::span<const char> from, size_t& put) override {
    return target_.WriteAt(handle, offset, from, put);
  }
  int Sync(intptr_t handle) override { return target_.Sync(handle); }
  int StatusOf(const std::filesystem::path& path, bool followLink, FileStatus& status) override {
    return target_.StatusOf(path, followLink, status);
  }
  int StatusOfHandle(intptr_t handle, FileStatus& status) override { return target_.StatusOfHandle(handle, status); }
  int LockFile(intptr_t handle, bool exclusive) override { return target_.LockFile(handle, exclusive); }
  int StartWriteBack(intptr_t handle, uint64_t offset, size_t length) override {
    return target_.StartWriteBack(handle, offset, length);
  }
  int WaitWriteBack(intptr_t handle, uint64_t from, uint64_t before) override {
    return target_.WaitWriteBack(handle, from, before);
  }
  int CreateJournal(const std::filesystem::path& path, intptr_t& handle) override {
    return target_.CreateJournal(path, handle);
  }
  int WriteJournalAt(intptr_t handle, uint64_t offset, std::span<const char> from, size_t& put) override {
    return target_.WriteJournalAt(handle, offset, from, put);
  }
  int SyncJournal(intptr_t handle) override { return target_.SyncJournal(handle); }
  int TruncateJournal(intptr_t handle, uint64_t size) override { return target_.TruncateJournal(handle, size); }
  int RenameJournal(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return target_.RenameJournal(from, to);
  }
  int OpenJournal(const std::filesystem::path& path, intptr_t& handle) override {
    return target_.OpenJournal(path, handle);
  }
  int ReadJournalAt(intptr_t handle, uint64_t offset, std::span<char> into, size_t& got) override {
    return target_.ReadJournalAt(handle, offset, into, got);
  }
  int MakeFolder(const std::filesystem::path& path) override { return target_.MakeFolder(path); }
  int SyncFolder(const std::filesystem::path& path) override { return target_.SyncFolder(path); }
  int RemoveFile(const std::filesystem::path& path) override { return target_.RemoveFile(path); }
  int ListFolder(const std::filesystem::path& path, std::vector<std::filesystem::path>& names) override {
    return target_.ListFolder(path, names);
  }
  int StartThread(std::function<void()> body, std::thread& thread) override {
    return target_.StartThread(std::move(body), thread);
  }
  bool StopRequested() const override { return target_.StopRequested(); }

 private:
  Env& target_;
};

// The operating system itself. It holds no state: every context may share it.
Env& SystemEnv();

}  // namespace dbf
