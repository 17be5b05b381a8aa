/*
 * Creates a file, marks it sparse before extending it to its full length, then writes the pieces
 * at their offsets, stopping at the first that fails.
 */
#include <windows.h>
#include <winioctl.h>

#include "tests/dbf/sparse_file.h"

namespace dbf_test {

namespace {

bool WriteAt(HANDLE file, uint64_t offset, const std::string& bytes) {
  // The handle is not opened for overlapped use, so WriteFile finishes before returning and takes
  // from this only the position: 0x100000010 splits into Offset 0x10 and OffsetHigh 1.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD put = 0;
  return ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, &at) && put == bytes.size();
}

}  // namespace

SparseFileMade MakeSparseFile(const std::filesystem::path& path, uint64_t size, const std::vector<FilePiece>& pieces) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SparseFileMade::Failed;
  // Where the file system knows no sparse files the file is merely extended.
  DWORD ignored = 0;
  ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile acts at the file pointer, which must therefore be moved first.
  if (!::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file)) {
    ::CloseHandle(file);
    return SparseFileMade::TooLarge;
  }
  bool written = true;
  for (const FilePiece& piece : pieces) written = written && WriteAt(file, piece.offset, piece.bytes);
  ::CloseHandle(file);
  return written ? SparseFileMade::Made : SparseFileMade::Failed;
}

}  // namespace dbf_test
