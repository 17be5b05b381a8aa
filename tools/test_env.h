#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "dbf/env.h"

namespace test_env {

// The system calls a test can make fail or count. JournalWrite stands for
// the creation, every write and the sync of a run's journal; JournalRead
// for the open and every read of a journal read back; Lock for the table's
// lock, WriteBack for the wait on its write-back (the start, a hint, is
// never failed); MakeFolder, FolderSync and Remove for the journals'
// folders, their listing and the removal of a journal (or of what a killed
// run left);
// Look for every look at a file (stat, lstat, fstat: the table's size
// before each write among them).
enum class Op {
  Open,
  Read,
  Write,
  Sync,
  JournalWrite,
  JournalRead,
  Lock,
  WriteBack,
  MakeFolder,
  FolderSync,
  Remove,
  List,
  Look
};
inline constexpr size_t kOps = 13;

// The system, with failures and actions planned by a test: pass it to the
// engine (Context::SetEnvironment, PrefixWalkRequest::env, the command's or
// the window's run) and only the runs given it meet them. Faults are errno
// values, as on every system; on Windows each stands for the Windows error
// that the same trouble gives there, so that the engine takes the path and
// the message the real error would.
class TestEnv final : public dbf::Env {
 public:
  // Makes the `nth` call (1 for the next one) of `op` fail with `error`,
  // once. Each operation holds at most one planned failure; a new plan
  // replaces it.
  void FailCall(Op op, int nth, int error);
  // Makes every attempt of `op` fail with `error` from the `nth` call on,
  // retries included: a system that keeps answering EINTR.
  void FailFrom(Op op, int nth, int error);
  // Whether the next call of `op` would fail with `error`: a planned failure
  // that a run never reached is still waiting, one that it reached is gone.
  bool NextCallFails(Op op, int error) const;
  // Runs `action` once, just after the `nth` read (1 for the first) that
  // filled exactly `bytes` bytes: a table reads a whole block of records at
  // once, so with `bytes` a block's size this acts as another program would
  // between two blocks of a run (the previous block written, the walk not
  // yet started on the new one).
  void AfterBlockRead(size_t bytes, int nth, std::function<void()> action);
  // The calls of `op` made so far, failed ones included, and those of them
  // that failed as planned.
  int Calls(Op op) const;
  int Failures(Op op) const;
  // Makes StopRequested answer `asked`: the user asked to stop.
  void AskStop(bool asked);

  int OpenFile(const std::filesystem::path& path, bool writable, bool locked, intptr_t& handle) override;
  int ReadAt(intptr_t handle, uint64_t offset, std::span<char> into, size_t& got) override;
  int WriteAt(intptr_t handle, uint64_t offset, std::span<const char> from, size_t& put) override;
  int Sync(intptr_t handle) override;
  int CreateJournal(const std::filesystem::path& path, intptr_t& handle) override;
  int WriteJournalAt(intptr_t handle, uint64_t offset, std::span<const char> from, size_t& put) override;
  int SyncJournal(intptr_t handle) override;
  // Neither is a failure point: they go to the system as they are.
  int TruncateJournal(intptr_t handle, uint64_t size) override;
  int RenameJournal(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int StatusOf(const std::filesystem::path& path, bool followLink, dbf::FileStatus& status) override;
  int StatusOfHandle(intptr_t handle, dbf::FileStatus& status) override;
  int LockFile(intptr_t handle, bool exclusive) override;
  int StartWriteBack(intptr_t handle, uint64_t offset, size_t length) override;
  int WaitWriteBack(intptr_t handle, uint64_t from, uint64_t before) override;
  int OpenJournal(const std::filesystem::path& path, intptr_t& handle) override;
  int ReadJournalAt(intptr_t handle, uint64_t offset, std::span<char> into, size_t& got) override;
  int MakeFolder(const std::filesystem::path& path) override;
  int SyncFolder(const std::filesystem::path& path) override;
  int RemoveFile(const std::filesystem::path& path) override;
  int ListFolder(const std::filesystem::path& path, std::vector<std::filesystem::path>& names) override;
  bool StopRequested() const override;

 private:
  struct Plan {
    int countdown = 0;  // calls still to go before the failing one; 0 = none
    int error = 0;
    bool repeat = false;  // once reached, every later attempt fails too
  };
  // Counts a call of `op`; the system error it must fail with, or 0.
  int Take(Op op);

  dbf::Env& system_ = dbf::SystemEnv();
  mutable std::mutex mutex_;
  std::array<Plan, kOps> plans_{};
  std::array<int, kOps> calls_{};
  std::array<int, kOps> failures_{};
  std::atomic<bool> stopAsked_{false};
  size_t blockBytes_ = 0;
  int blockCountdown_ = 0;
  std::function<void()> blockAction_;
};

}  // namespace test_env
