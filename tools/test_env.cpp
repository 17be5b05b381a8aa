/*
 * Stands between the engine and the real system, so that a test can make chosen calls fail. A call
 * that can fail first asks Take, which counts it and either returns the planned error, in which
 * case the system is not called, or 0, in which case the call is passed on. Plans, counters and
 * the block action share one mutex, which is released before the system is called; the stop
 * request is an atomic apart from it. A plan counts calls from the moment it is set, so it must be
 * set before the call it aims at.
 */
#include "tools/test_env.h"

#include <cerrno>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace test_env {
namespace {

// The index of `op` in the plan and counter arrays. It relies on Op numbering from 0 without gaps
// and on kOps matching: Look, the last, is 12 of 13.
size_t Slot(Op op) { return static_cast<size_t>(op); }

// The system's own code for the errno value `error`.
int SystemError(int error) {
#ifdef _WIN32
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where both names have one value, a second label for it would not compile.
    case EWOULDBLOCK:
#endif
      return ERROR_SHARING_VIOLATION;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EIO: return ERROR_IO_DEVICE;
    case ENOSPC: return ERROR_DISK_FULL;
#ifdef EDQUOT
    case EDQUOT: return 1295;  // ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers lack
#endif
#ifdef ESTALE
    case ESTALE: return ERROR_NETNAME_DELETED;
#endif
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case ENXIO:
    case ENODEV: return ERROR_DEV_NOT_EXIST;
    case EINTR: return ERROR_OPERATION_ABORTED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    // Still not 0, because callers of Take read 0 as "no failure planned".
    default: return ERROR_GEN_FAILURE;
  }
#else
  return error;
#endif
}

}  // namespace

// With `nth` 3, two calls go through and the third fails. An `nth` of 0 or less removes the plan
// of `op`. `error` must not be 0, which would read as success.
void TestEnv::FailCall(Op op, int nth, int error) {
  std::lock_guard lock(mutex_);
  plans_[Slot(op)] = Plan{nth > 0 ? nth : 0, error};
}

// Differs from FailCall only in the repeat flag, which keeps the plan in place once reached; it
// ends when another plan for `op` replaces it.
void TestEnv::FailFrom(Op op, int nth, int error) {
  std::lock_guard lock(mutex_);
  plans_[Slot(op)] = Plan{nth > 0 ? nth : 0, error, true};
}

// Compares the errno value as planned, not the system's code for it, and counts no call.
bool TestEnv::NextCallFails(Op op, int error) const {
  std::lock_guard lock(mutex_);
  const Plan& plan = plans_[Slot(op)];
  return plan.countdown == 1 && plan.error == error;
}

// Replaces an action still waiting; an `nth` of 0 or less leaves none armed.
void TestEnv::AfterBlockRead(size_t bytes, int nth, std::function<void()> action) {
  std::lock_guard lock(mutex_);
  blockBytes_ = bytes;
  blockCountdown_ = nth > 0 ? nth : 0;
  blockAction_ = std::move(action);
}

int TestEnv::Calls(Op op) const {
  std::lock_guard lock(mutex_);
  return calls_[Slot(op)];
}

int TestEnv::Failures(Op op) const {
  std::lock_guard lock(mutex_);
  return failures_[Slot(op)];
}

void TestEnv::AskStop(bool asked) { stopAsked_.store(asked); }

bool TestEnv::StopRequested() const { return stopAsked_.load(); }

int TestEnv::Take(Op op) {
  std::lock_guard lock(mutex_);
  // Counted before the plan is looked at, so that failed calls are included.
  ++calls_[Slot(op)];
  Plan& plan = plans_[Slot(op)];
  if (plan.countdown == 0) return 0;
  if (plan.countdown > 1) {
    --plan.countdown;
    return 0;
  }
  const int error = SystemError(plan.error);
  ++failures_[Slot(op)];
  // A single failure clears its plan, and later calls pass. A repeating one stays at countdown 1,
  // so the next call fails as well.
  if (!plan.repeat) plan = {};
  return error;
}

int TestEnv::OpenFile(const std::filesystem::path& path, bool writable, bool locked, intptr_t& handle) {
  if (const int error = Take(Op::Open)) return error;
  return system_.OpenFile(path, writable, locked, handle);
}

int TestEnv::ReadAt(intptr_t handle, uint64_t offset, std::span<char> into, size_t& got) {
  if (const int error = Take(Op::Read)) return error;
  const int error = system_.ReadAt(handle, offset, into, got);
  std::function<void()> action;
  {
    std::lock_guard lock(mutex_);
    // The order of the tests matters: the countdown drops only for a successful read of exactly
    // the awaited size. With 4096 bytes and `nth` 2, reads of 4096, 512 and 4096 bytes fire the
    // action after the third. The exchange empties the stored action, so it runs once.
    if (error == 0 && blockCountdown_ > 0 && got == blockBytes_ && --blockCountdown_ == 0)
      action = std::exchange(blockAction_, nullptr);
  }
  // Outside the lock: the action may plan a failure of its own.
  if (action) action();
  return error;
}

int TestEnv::WriteAt(intptr_t handle, uint64_t offset, std::span<const char> from, size_t& put) {
  if (const int error = Take(Op::Write)) return error;
  return system_.WriteAt(handle, offset, from, put);
}

int TestEnv::Sync(intptr_t handle) {
  if (const int error = Take(Op::Sync)) return error;
  return system_.Sync(handle);
}

// Creation, writes and sync of a journal advance one countdown: with `nth` 3, a creation and one
// write pass and the next write or sync fails.
int TestEnv::CreateJournal(const std::filesystem::path& path, intptr_t& handle) {
  if (const int error = Take(Op::JournalWrite)) return error;
  return system_.CreateJournal(path, handle);
}

int TestEnv::WriteJournalAt(intptr_t handle, uint64_t offset, std::span<const char> from, size_t& put) {
  if (const int error = Take(Op::JournalWrite)) return error;
  return system_.WriteJournalAt(handle, offset, from, put);
}

int TestEnv::SyncJournal(intptr_t handle) {
  if (const int error = Take(Op::JournalWrite)) return error;
  return system_.SyncJournal(handle);
}

int TestEnv::TruncateJournal(intptr_t handle, uint64_t size) { return system_.TruncateJournal(handle, size); }

int TestEnv::RenameJournal(const std::filesystem::path& from, const std::filesystem::path& to) {
  return system_.RenameJournal(from, to);
}

int TestEnv::StatusOf(const std::filesystem::path& path, bool followLink, dbf::FileStatus& status) {
  if (const int error = Take(Op::Look)) return error;
  return system_.StatusOf(path, followLink, status);
}

// Shares its countdown with StatusOf, so looks by path and by handle both count towards `nth`.
int TestEnv::StatusOfHandle(intptr_t handle, dbf::FileStatus& status) {
  if (const int error = Take(Op::Look)) return error;
  return system_.StatusOfHandle(handle, status);
}

int TestEnv::LockFile(intptr_t handle, bool exclusive) {
  if (const int error = Take(Op::Lock)) return error;
  return system_.LockFile(handle, exclusive);
}

// Not counted either: Calls(Op::WriteBack) gives the waits alone.
int TestEnv::StartWriteBack(intptr_t handle, uint64_t offset, size_t length) {
  return system_.StartWriteBack(handle, offset, length);
}

int TestEnv::WaitWriteBack(intptr_t handle, uint64_t from, uint64_t before) {
  if (const int error = Take(Op::WriteBack)) return error;
  return system_.WaitWriteBack(handle, from, before);
}

// The open takes a turn too, so after a fresh plan `nth` 2 hits the first read of the journal.
int TestEnv::OpenJournal(const std::filesystem::path& path, intptr_t& handle) {
  if (const int error = Take(Op::JournalRead)) return error;
  return system_.OpenJournal(path, handle);
}

int TestEnv::ReadJournalAt(intptr_t handle, uint64_t offset, std::span<char> into, size_t& got) {
  if (const int error = Take(Op::JournalRead)) return error;
  return system_.ReadJournalAt(handle, offset, into, got);
}

int TestEnv::MakeFolder(const std::filesystem::path& path) {
  if (const int error = Take(Op::MakeFolder)) return error;
  return system_.MakeFolder(path);
}

// Has an operation of its own, so a folder's sync can fail while the table's Sync still works.
int TestEnv::SyncFolder(const std::filesystem::path& path) {
  if (const int error = Take(Op::FolderSync)) return error;
  return system_.SyncFolder(path);
}

int TestEnv::RemoveFile(const std::filesystem::path& path) {
  if (const int error = Take(Op::Remove)) return error;
  return system_.RemoveFile(path);
}

// On a planned failure `names` is left as the caller passed it.
int TestEnv::ListFolder(const std::filesystem::path& path, std::vector<std::filesystem::path>& names) {
  if (const int error = Take(Op::List)) return error;
  return system_.ListFolder(path, names);
}

}  // namespace test_env
