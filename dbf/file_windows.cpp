// The file layer on Windows: one handle from CreateFileW on the UTF-16 path,
// held with a share mode of 0 for exclusive use (any other open, here or in
// another program, meets a sharing violation), all I/O through ReadFile and
// WriteFile at 64-bit offsets, FlushFileBuffers for durability.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "dbf/env.h"
#include "dbf/file.h"
#include "dbf/file_errors.h"

namespace dbf {
namespace {

using namespace file_errors;

// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

// The system's reason in French, for the errors a table file can meet.
std::string Reason(DWORD error) {
  switch (error) {
    case ERROR_IO_DEVICE:
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_GEN_FAILURE: return "erreur d'entrée-sortie sur le support";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "le disque est plein";
    case kDiskQuotaExceeded:
    case ERROR_NOT_ENOUGH_QUOTA: return "le quota de disque est dépassé";
    case ERROR_FILE_TOO_LARGE: return "le fichier dépasse la taille permise";
    case ERROR_WRITE_PROTECT: return "le support est en lecture seule";
    case ERROR_ACCESS_DENIED: return "accès refusé";
    case ERROR_LOCK_VIOLATION: return "une partie du fichier est verrouillée par un autre programme";
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED: return "le périphérique n'est plus disponible";
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_BAD_NETPATH: return "le fichier distant n'est plus accessible";
    case ERROR_OPERATION_ABORTED: return "opération interrompue";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES: return "mémoire insuffisante";
    default: return "erreur système Windows n° " + std::to_string(error);
  }
}

Error IoError(Doing doing, DWORD error) { return Failed(doing, Reason(error)); }

// The path as CreateFileW takes it: beyond MAX_PATH only the "\\?\" form of
// the absolute path is accepted.
std::wstring SystemPath(const std::filesystem::path& path) {
  std::wstring text = path.native();
  if (text.size() < MAX_PATH || text.starts_with(L"\\\\?\\")) return text;
  std::error_code failed;
  std::filesystem::path absolute = std::filesystem::absolute(path, failed);
  if (failed) return text;
  text = absolute.make_preferred().native();
  if (text.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + text.substr(2);
  return L"\\\\?\\" + text;
}

// Whether the file can at least be read by this user, to say which right
// is missing when opening it for reading and writing was denied.
bool Readable(const std::wstring& path) {
  const HANDLE reader = ::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (reader == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
  ::CloseHandle(reader);
  return true;
}

// Errors of the look at the file and of its opening, which decide whether
// there is a table to open.
Error OpenError(const std::wstring& path, DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY: return NotFound();
    case ERROR_CANT_RESOLVE_FILENAME: return TooManyLinks();
    case ERROR_WRITE_PROTECT: return ReadOnlyMedium();
    case ERROR_ACCESS_DENIED:
      if (!Readable(path)) return NoRightToRead();
      return NoRightToChange();
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return InUse();
    case ERROR_TOO_MANY_OPEN_FILES: return TooManyOpenFiles();
    default: return CannotOpen(Reason(error));
  }
}

// The look at the file before it is opened, through the Env (a handle that
// may neither read nor write, so that a device or a pipe is never opened
// for writing, and a table held elsewhere can be looked at); a directory or
// a device is refused.
Result<FileStatus> LookBeforeOpening(Env& env, const std::wstring& path) {
  FileStatus status;
  if (const int error = env.StatusOf(std::filesystem::path(path), true, status))
    return std::unexpected(OpenError(path, static_cast<DWORD>(error)));
  if (status.kind == FileStatus::Kind::Directory) return std::unexpected(ADirectory());
  if (status.kind != FileStatus::Kind::Regular) return std::unexpected(NotRegular());
  return status;
}

bool SameFile(const FileStatus& a, const FileStatus& b) { return a.device == b.device && a.inode == b.inode; }

}  // namespace

Result<File> File::Open(Env& env, const std::filesystem::path& path, bool exclusive) {
  return OpenRegular(env, path, true, exclusive);
}

Result<File> File::OpenForReading(Env& env, const std::filesystem::path& path, bool locked) {
  return OpenRegular(env, path, false, locked);
}

Result<File> File::OpenRegular(Env& env, const std::filesystem::path& path, bool writable, bool locked) {
  const std::wstring systemPath = SystemPath(path);
  const Result<FileStatus> before = LookBeforeOpening(env, systemPath);
  if (!before) return std::unexpected(before.error());

  // The share mode keeps others out while the file is held (env_windows.cpp).
  intptr_t held = -1;
  if (const int error = env.OpenFile(std::filesystem::path(systemPath), writable, locked, held))
    return std::unexpected(OpenError(systemPath, static_cast<DWORD>(error)));
  File file(env, held, writable);

  // Anything but a regular file (a directory, a console, a pipe, a device)
  // is refused.
  FileStatus opened;
  if (const int error = env.StatusOfHandle(held, opened))
    return std::unexpected(OpenError(systemPath, static_cast<DWORD>(error)));
  if (opened.kind == FileStatus::Kind::Directory) return std::unexpected(ADirectory());
  if (opened.kind != FileStatus::Kind::Regular) return std::unexpected(NotRegular());
  if (!SameFile(opened, *before)) return std::unexpected(ReplacedWhileOpening());
  return file;
}

Result<uint64_t> File::Size() const {
  FileStatus now;
  if (const int error = env_->StatusOfHandle(handle_.Get(), now))
    return std::unexpected(IoError(Doing::Reading, static_cast<DWORD>(error)));
  return now.size;
}

Result<void> File::ReadAt(uint64_t offset, std::span<char> into) const {
  size_t done = 0;
  while (done < into.size()) {
    size_t got = 0;
    if (const int error = env_->ReadAt(handle_.Get(), offset + done, into.subspan(done), got))
      return std::unexpected(IoError(Doing::Reading, static_cast<DWORD>(error)));
    if (got == 0) return std::unexpected(ShorterThanExpected());
    done += got;
  }
  return {};
}

Result<void> File::WriteAt(uint64_t offset, std::span<const char> from, uint64_t) {
  if (!writable_) return std::unexpected(OpenedForReading());
  // Looked at just before writing: a table cut short by another program is
  // not grown back with our block past its new end.
  const Result<uint64_t> size = Size();
  if (!size) return std::unexpected(size.error());
  if (offset + from.size() > *size) return std::unexpected(CutShort(*size, offset + from.size()));
  size_t done = 0;
  while (done < from.size()) {
    size_t put = 0;
    if (const int error = env_->WriteAt(handle_.Get(), offset + done, from.subspan(done), put))
      return std::unexpected(IoError(Doing::Writing, static_cast<DWORD>(error)));
    if (put == 0) return std::unexpected(IoError(Doing::Writing, ERROR_DISK_FULL));
    done += put;
  }
  return {};
}

// The write-back is not paced here: the sync waits for it all.
Result<void> File::WaitWrittenBack(uint64_t, uint64_t) { return {}; }

Result<void> File::Sync() {
  if (const int error = env_->Sync(handle_.Get()))
    return std::unexpected(IoError(Doing::Syncing, static_cast<DWORD>(error)));
  return {};
}

Result<void> File::StillNamedBy(const std::filesystem::path& path) const {
  FileStatus held;
  if (const int error = env_->StatusOfHandle(handle_.Get(), held))
    return std::unexpected(IoError(Doing::Reading, static_cast<DWORD>(error)));
  const Result<FileStatus> named = LookBeforeOpening(*env_, SystemPath(path));
  if (!named) return std::unexpected(GoneDuringRun());
  if (!SameFile(*named, held)) return std::unexpected(ReplacedDuringRun());
  if (held.links == 0) return std::unexpected(GoneDuringRun());
  return {};
}

}  // namespace dbf
