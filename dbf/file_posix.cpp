// The file layer on POSIX systems (Linux first): one descriptor, opened with
// O_CLOEXEC and O_NONBLOCK, locked with both flock and an open-file-description
// lock (write locks for a writer, read locks for a reader), all I/O through
// pread and pwrite at 64-bit offsets.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "dbf/env.h"
#include "dbf/file.h"
#include "dbf/file_errors.h"

namespace dbf {
namespace {

using namespace file_errors;

// How many times in a row a call that the system interrupts (EINTR) is
// tried again. A signal interrupts a call once; a file system that answers
// EINTR every time would otherwise keep the program spinning for ever.
constexpr int kInterruptedRetries = 64;

// The system's reason in French, for the errors a table file can meet.
std::string Reason(int error) {
  switch (error) {
    case EIO: return "erreur d'entrée-sortie sur le support";
    case ENOSPC: return "le disque est plein";
    case EDQUOT: return "le quota de disque est dépassé";
    case EFBIG:
      return "le fichier dépasse la taille permise (par le système de fichiers ou par la limite de taille de fichier de la session, ulimit -f)";
    case EROFS: return "le support est en lecture seule";
    case EACCES:
    case EPERM: return "accès refusé";
    case ENXIO:
    case ENODEV: return "le périphérique n'est plus disponible";
    case EINTR: return "opération interrompue";
    case ESTALE: return "le fichier distant n'est plus accessible";
    case ENOMEM: return "mémoire insuffisante";
    default: return "erreur système n° " + std::to_string(error);
  }
}

Error IoError(Doing doing, int error) { return Failed(doing, Reason(error)); }

// A call given up because the system kept interrupting it, or because the
// user asked to stop meanwhile. A read stopped that way leaves the table as
// a stop between records does: the walk may report it as an interrupt.
Error Interrupted(Doing doing, bool stopAsked) {
  if (stopAsked)
    return Error{doing == Doing::Reading ? ErrorKind::Interrupted : ErrorKind::Io,
                 FailedWhile(doing) + "arrêt demandé pendant que le système interrompait l'opération."};
  return Error{ErrorKind::Io, FailedWhile(doing) + "le système a interrompu l'opération " +
                                  std::to_string(kInterruptedRetries) + " fois de suite."};
}

// Whether an interrupted call may be tried again; counts the tries. The
// caller's stop request comes with the Env.
bool RetryInterrupted(const Env& env, int& retries) { return ++retries <= kInterruptedRetries && !env.StopRequested(); }

// After a failed write or sync the cache may hold pages that the device
// does not: ones whose write-back failed are marked clean all the same.
// Dropping the clean pages makes the next read, here or in a later run, go
// to the device. Pages still dirty are left alone (the call only starts
// their write-back), which is why a failed sync is followed by this call.
void DropCachedPages(int fd) { (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED); }

// Write-back goes by pages of the cache (those of the table's writes too).
constexpr uint64_t kPagedBytes = 4096;
uint64_t PageStart(uint64_t offset) { return offset / kPagedBytes * kPagedBytes; }

// Keeps the device's write-back in step with the writes: the range just
// written starts on its way to the device at once, and everything before it
// (from `pacedFrom`) is waited for. A walk then runs at most one write ahead of the device, so
// its progress is the disk's, and the sync that ends it has one block left
// instead of the whole table, which on a slow disk (a network share) held
// the program for as long as the table took to reach it. Returns the
// error of a write-back that failed (0 when none did): the wait takes it from
// the sync that would have reported it, so the caller reports it instead.
//
// The page that `pacedFrom` falls inside is left out: it also holds the
// bytes before, which another thread may be writing (a rewrite hands out
// its reads in file order), and whose write-back is that thread's. Starting
// or waiting for it here made each thread wait on its neighbour's page,
// a quarter of a run on a disk.
int PaceWriteBack(Env& env, intptr_t handle, uint64_t pacedFrom, uint64_t offset, size_t length) {
  pacedFrom = PageStart(pacedFrom + kPagedBytes - 1);
  // Starting is only a hint; a system without the call leaves it all to
  // the sync.
  const uint64_t start = std::max(offset, pacedFrom), end = offset + length;
  if (start < end) (void)env.StartWriteBack(handle, start, static_cast<size_t>(end - start));
  // A length of 0 would mean "to the end of the file".
  if (offset <= pacedFrom) return 0;
  for (int retries = 0;;) {
    const int error = env.WaitWriteBack(handle, pacedFrom, offset);
    if (error == 0) return 0;
    if (error == EINTR && RetryInterrupted(env, retries)) continue;
    return error == ENOSYS || error == EINVAL || error == ESPIPE ? 0 : error;
  }
}

// Errors of stat and open, which decide whether there is a table to open.
Error OpenError(const std::filesystem::path& path, int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return NotFound();
    case ELOOP: return TooManyLinks();
    case EROFS: return ReadOnlyMedium();
    case EACCES:
    case EPERM:
      if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) return NoRightToRead();
      return NoRightToChange();
    case EISDIR: return ADirectory();
    case ETXTBSY: return Error{ErrorKind::InUse, "Le fichier est en cours d'utilisation par le système."};
    case EMFILE:
    case ENFILE: return TooManyOpenFiles();
    default: return CannotOpen(Reason(error));
  }
}

Error NotRegular(FileStatus::Kind kind) {
  return kind == FileStatus::Kind::Directory ? ADirectory() : file_errors::NotRegular();
}

bool WouldBlock(int error) { return error == EWOULDBLOCK || error == EAGAIN || error == EACCES; }

// The whole file locked (env_posix.cpp: flock and an open-file-description
// lock): exclusive for a writer; shared for a reader, which meets a
// writer's lock but not another reader's.
Result<void> LockWhole(Env& env, intptr_t handle, bool exclusive) {
  if (const int error = env.LockFile(handle, exclusive)) {
    if (WouldBlock(error)) return std::unexpected(InUse());
    return Fail(ErrorKind::Io, "Le fichier ne peut pas être verrouillé : " + Reason(error) + ".");
  }
  return {};
}

}  // namespace

Result<File> File::OpenRegular(Env& env, const std::filesystem::path& path, bool writable, bool locked) {
  // Looked at before it is opened, so that a FIFO or a device is never
  // opened for writing (O_NONBLOCK covers a swap between the two calls).
  FileStatus before;
  if (const int error = env.StatusOf(path, true, before)) return std::unexpected(OpenError(path, error));
  if (before.kind != FileStatus::Kind::Regular) return std::unexpected(NotRegular(before.kind));

  intptr_t handle = -1;
  if (const int error = env.OpenFile(path, writable, locked, handle)) return std::unexpected(OpenError(path, error));
  const int fd = static_cast<int>(handle);
  File file(env, handle, writable);

  FileStatus opened;
  if (const int error = env.StatusOfHandle(handle, opened)) return std::unexpected(OpenError(path, error));
  if (opened.kind != FileStatus::Kind::Regular) return std::unexpected(NotRegular(opened.kind));
  if (opened.device != before.device || opened.inode != before.inode) return std::unexpected(ReplacedWhileOpening());
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

  if (locked) {
    if (auto held = LockWhole(env, handle, writable); !held) return std::unexpected(held.error());
  }
  return file;
}

Result<File> File::Open(Env& env, const std::filesystem::path& path, bool exclusive) {
  return OpenRegular(env, path, true, exclusive);
}

Result<File> File::OpenForReading(Env& env, const std::filesystem::path& path, bool locked) {
  return OpenRegular(env, path, false, locked);
}

Result<uint64_t> File::Size() const {
  FileStatus now;
  if (const int error = env_->StatusOfHandle(handle_.Get(), now))
    return std::unexpected(IoError(Doing::Reading, error));
  return now.size;
}

Result<void> File::ReadAt(uint64_t offset, std::span<char> into) const {
  size_t done = 0;
  int retries = 0;
  while (done < into.size()) {
    size_t got = 0;
    if (const int error = env_->ReadAt(handle_.Get(), offset + done, into.subspan(done), got)) {
      if (error == EINTR && RetryInterrupted(*env_, retries)) continue;
      if (error == EINTR) return std::unexpected(Interrupted(Doing::Reading, env_->StopRequested()));
      return std::unexpected(IoError(Doing::Reading, error));
    }
    if (got == 0) return std::unexpected(ShorterThanExpected());
    done += got;
  }
  return {};
}

Result<void> File::WriteAt(uint64_t offset, std::span<const char> from, uint64_t pacedFrom) {
  const int fd = static_cast<int>(handle_.Get());
  if (!writable_) return std::unexpected(OpenedForReading());
  // Looked at just before writing: a table cut short by another program is
  // not grown back with our block past its new end.
  const Result<uint64_t> size = Size();
  if (!size) return std::unexpected(size.error());
  if (offset + from.size() > *size) return std::unexpected(CutShort(*size, offset + from.size()));
  size_t done = 0;
  int retries = 0;
  while (done < from.size()) {
    size_t put = 0;
    if (const int error = env_->WriteAt(handle_.Get(), offset + done, from.subspan(done), put)) {
      if (error == EINTR && RetryInterrupted(*env_, retries)) continue;
      DropCachedPages(fd);
      if (error == EINTR) return std::unexpected(Interrupted(Doing::Writing, env_->StopRequested()));
      return std::unexpected(IoError(Doing::Writing, error));
    }
    if (put == 0) return std::unexpected(IoError(Doing::Writing, ENOSPC));
    done += put;
  }
  if (const int error = PaceWriteBack(*env_, handle_.Get(), pacedFrom, offset, from.size()); error != 0) {
    // An earlier write that never reached the device: its pages are marked
    // clean all the same, and must not be read back as written.
    DropCachedPages(fd);
    if (error == EINTR) return std::unexpected(Interrupted(Doing::Writing, env_->StopRequested()));
    return std::unexpected(IoError(Doing::Writing, error));
  }
  return {};
}

Result<void> File::WaitWrittenBack(uint64_t from, uint64_t before) {
  // As PaceWriteBack: not the page shared with the bytes before `from`.
  from = PageStart(from + kPagedBytes - 1);
  if (before <= from) return {};
  for (int retries = 0;;) {
    const int error = env_->WaitWriteBack(handle_.Get(), from, before);
    if (error == 0 || error == ENOSYS || error == EINVAL || error == ESPIPE) return {};
    if (error == EINTR && RetryInterrupted(*env_, retries)) continue;
    DropCachedPages(static_cast<int>(handle_.Get()));
    if (error == EINTR) return std::unexpected(Interrupted(Doing::Writing, env_->StopRequested()));
    return std::unexpected(IoError(Doing::Writing, error));
  }
}

Result<void> File::Sync() {
  const int fd = static_cast<int>(handle_.Get());
  int error = 0;
  for (int retries = 0;;) {
    error = env_->Sync(handle_.Get());
    if (error == 0) return {};
    if (error != EINTR || !RetryInterrupted(*env_, retries)) break;
  }
  DropCachedPages(fd);
  if (error == EINTR) return std::unexpected(Interrupted(Doing::Syncing, env_->StopRequested()));
  return std::unexpected(IoError(Doing::Syncing, error));
}

Result<void> File::StillNamedBy(const std::filesystem::path& path) const {
  FileStatus held;
  if (const int error = env_->StatusOfHandle(handle_.Get(), held))
    return std::unexpected(IoError(Doing::Reading, error));
  FileStatus named;
  if (env_->StatusOf(path, true, named) != 0) return std::unexpected(GoneDuringRun());
  if (named.device != held.device || named.inode != held.inode) return std::unexpected(ReplacedDuringRun());
  if (held.links == 0) return std::unexpected(GoneDuringRun());
  return {};
}

}  // namespace dbf
