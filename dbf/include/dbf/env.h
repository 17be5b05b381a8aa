#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace dbf {

// The calls by which the engine's files reach the operating system: the
// table's file (open, read, write, sync) and the journal being written
// (create, write, cut, sync, put in place). A Context holds one, and every
// table opened through it goes through it, with the journal of a run on
// that table; SystemEnv() is the one the program uses. A test passes one of
// its own that fails a call, counts the calls or acts as another program
// would between two of them. The journals' folder and the reading of
// journals still call the system directly.
//
// Each call is one attempt at one system call, and returns 0 or the
// system's error code (an errno value; on Windows, a GetLastError code).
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
};

// The operating system itself. It holds no state: every context may share it.
Env& SystemEnv();

}  // namespace dbf
