// The system's calls on Windows: CreateFileW, ReadFile and WriteFile at
// 64-bit offsets, FlushFileBuffers, the looks at a file (attributes and
// GetFileInformationByHandle), CreateDirectoryW and DeleteFileW, each made
// once.
#include <windows.h>

#include <algorithm>

#include "dbf/env.h"
#include "dbf/system_handle.h"

namespace dbf {
namespace {

// The most one ReadFile or WriteFile call moves; the caller asks again for
// the rest.
constexpr DWORD kLargestTransfer = 1u << 30;

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

OVERLAPPED AtOffset(uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

DWORD ChunkOf(size_t remaining) { return static_cast<DWORD>(std::min<size_t>(remaining, kLargestTransfer)); }

int LastError() { return static_cast<int>(::GetLastError()); }

FileStatus::Kind KindOf(DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileStatus::Kind::Directory;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return FileStatus::Kind::Other;
  return FileStatus::Kind::Regular;
}

class WindowsEnv final : public Env {
 public:
  int OpenFile(const std::filesystem::path& path, bool writable, bool locked, intptr_t& handle) override {
    // Share mode 0 is a writer's lock: until the handle is closed, every
    // other open of the file, in this process or another, fails with a
    // sharing violation. A locked reader shares with other readers only,
    // so that a writer's open fails while it reads, and its own open fails
    // while a writer holds it.
    const DWORD share = !locked ? FILE_SHARE_READ | FILE_SHARE_WRITE : writable ? 0 : FILE_SHARE_READ;
    const DWORD access = writable ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const HANDLE opened = ::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                        nullptr);
    if (opened == INVALID_HANDLE_VALUE) return LastError();
    handle = reinterpret_cast<intptr_t>(opened);
    return 0;
  }

  int ReadAt(intptr_t handle, uint64_t offset, std::span<char> into, size_t& got) override {
    OVERLAPPED at = AtOffset(offset);
    DWORD read = 0;
    if (!::ReadFile(AsHandle(handle), into.data(), ChunkOf(into.size()), &read, &at)) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_HANDLE_EOF) return static_cast<int>(error);
      read = 0;
    }
    got = read;
    return 0;
  }

  int WriteAt(intptr_t handle, uint64_t offset, std::span<const char> from, size_t& put) override {
    OVERLAPPED at = AtOffset(offset);
    DWORD written = 0;
    if (!::WriteFile(AsHandle(handle), from.data(), ChunkOf(from.size()), &written, &at)) return LastError();
    put = written;
    return 0;
  }

  int Sync(intptr_t handle) override { return ::FlushFileBuffers(AsHandle(handle)) ? 0 : LastError(); }

  // The attributes first: a folder, a device or (not followed) a link is
  // told without being opened. A file is then looked at through a handle
  // that may neither read nor write: it takes no part in sharing, so that a
  // table held elsewhere can be looked at.
  int StatusOf(const std::filesystem::path& path, bool followLink, FileStatus& status) override {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
    status = FileStatus{};
    if (!followLink && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      status.kind = FileStatus::Kind::Link;
      return 0;
    }
    status.kind = KindOf(attributes);
    if (status.kind != FileStatus::Kind::Regular) return 0;
    const HANDLE look = ::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (look == INVALID_HANDLE_VALUE) return LastError();
    const int error = StatusOfHandle(reinterpret_cast<intptr_t>(look), status);
    ::CloseHandle(look);
    return error;
  }

  // A handle of anything but a file on a disk (a console, a pipe, a device)
  // is of the kind Other.
  int StatusOfHandle(intptr_t handle, FileStatus& status) override {
    status = FileStatus{};
    if (::GetFileType(AsHandle(handle)) != FILE_TYPE_DISK) return 0;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(AsHandle(handle), &info)) return LastError();
    status.kind = KindOf(info.dwFileAttributes);
    status.device = info.dwVolumeSerialNumber;
    status.inode = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    status.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    status.links = info.nNumberOfLinks;
    return 0;
  }

  // The open's share mode is the lock.
  int LockFile(intptr_t, bool) override { return 0; }
  // The sync does all the write-back.
  int StartWriteBack(intptr_t, uint64_t, size_t) override { return 0; }
  int WaitWriteBack(intptr_t, uint64_t, uint64_t) override { return 0; }

  int CreateJournal(const std::filesystem::path& path, intptr_t& handle) override {
    // FILE_SHARE_DELETE lets the journal be renamed into place while open.
    const HANDLE created = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) return LastError();
    handle = reinterpret_cast<intptr_t>(created);
    return 0;
  }

  int WriteJournalAt(intptr_t handle, uint64_t offset, std::span<const char> from, size_t& put) override {
    return WriteAt(handle, offset, from, put);
  }

  int SyncJournal(intptr_t handle) override { return Sync(handle); }

  int TruncateJournal(intptr_t handle, uint64_t size) override {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFileInformationByHandle(AsHandle(handle), FileEndOfFileInfo, &end, sizeof end) ? 0 : LastError();
  }

  int RenameJournal(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : LastError();
  }

  int OpenJournal(const std::filesystem::path& path, intptr_t& handle) override {
    const HANDLE opened = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return LastError();
    handle = reinterpret_cast<intptr_t>(opened);
    return 0;
  }

  int ReadJournalAt(intptr_t handle, uint64_t offset, std::span<char> into, size_t& got) override {
    return ReadAt(handle, offset, into, got);
  }

  // A folder made under %LOCALAPPDATA% takes its rights from there: the
  // user's own.
  int MakeFolder(const std::filesystem::path& path) override {
    return ::CreateDirectoryW(path.c_str(), nullptr) ? 0 : LastError();
  }

  // NTFS journals its names: nothing to do.
  int SyncFolder(const std::filesystem::path&) override { return 0; }

  int RemoveFile(const std::filesystem::path& path) override { return ::DeleteFileW(path.c_str()) ? 0 : LastError(); }

  int ListFolder(const std::filesystem::path& path, std::vector<std::filesystem::path>& names) override {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((path / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return LastError();
    int error = 0;
    do {
      const std::wstring_view name = found.cFileName;
      if (name != L"." && name != L"..") names.emplace_back(name);
    } while (::FindNextFileW(search, &found));
    if (const DWORD last = ::GetLastError(); last != ERROR_NO_MORE_FILES) error = static_cast<int>(last);
    ::FindClose(search);
    return error;
  }
};

}  // namespace

void SystemHandle::Close() {
  if (!IsOpen()) return;
  // Closing the handle ends the exclusive use its share mode gave.
  ::CloseHandle(AsHandle(value_));
  value_ = kNone;
}

Env& SystemEnv() {
  static WindowsEnv system;
  return system;
}

}  // namespace dbf
