/*
 * Creates a file, gives it its full length, then writes the pieces at their offsets, stopping at
 * the first that fails.
 */
#include <fcntl.h>
#include <unistd.h>

#include "tests/dbf/sparse_file.h"

namespace dbf_test {

SparseFileMade MakeSparseFile(const std::filesystem::path& path, uint64_t size, const std::vector<FilePiece>& pieces) {
  // O_EXCL makes an existing path give Failed, its content untouched.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return SparseFileMade::Failed;
  // Growing a file by ftruncate leaves a hole.
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    ::close(fd);
    return SparseFileMade::TooLarge;
  }
  bool written = true;
  for (const FilePiece& piece : pieces) {
    // A short write counts as failure too.
    written = written && ::pwrite(fd, piece.bytes.data(), piece.bytes.size(), static_cast<off_t>(piece.offset)) ==
                             static_cast<ssize_t>(piece.bytes.size());
  }
  ::close(fd);
  return written ? SparseFileMade::Made : SparseFileMade::Failed;
}

}  // namespace dbf_test
