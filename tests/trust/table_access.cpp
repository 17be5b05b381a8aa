/*
 * Opens a table as the program does, probes its locks and compares its bytes around a run.
 */
#include "tests/trust/table_access.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "tests/trust/trust_cases.h"

namespace trust {

dbf::Result<dbf::Table> OpenExclusive(const std::filesystem::path& path) {
  dbf::Context context = dbf::ProgramContext();
  return context.Open(path);
}

bool LockIsFree(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock whole {};
  // Start and length stay zero, which covers the file to its end however it grows.
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0 && fcntl(fd, F_OFD_SETLK, &whole) == 0;
  // Closing the descriptor drops both locks.
  close(fd);
  return free;
}

int64_t FirstUntouchableByteChanged(const DamagedCase& table, const std::string& before, const std::string& after) {
  if (before.size() != after.size()) return 0;
  if (before.compare(1, 3, after, 1, 3) != 0 && !DateIsToday(after)) return 1;
  // A byte may equal either the old content or the finished run's, so a run stopped halfway
  // passes.
  const std::string done = ExpectedAfterRun(table, before, after);
  for (size_t i = 4; i < before.size(); ++i)
    if (after[i] != before[i] && after[i] != done[i]) return static_cast<int64_t>(i);
  return -1;
}

}  // namespace trust
