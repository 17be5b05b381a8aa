/*
 * Writes the tables the command-line tests run on and looks at them from outside: times, byte
 * positions and locks. Setup failures throw, so a test stops instead of going on with a missing
 * table.
 */
#include "table_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace clitest {

dbf_writer::TableDesign DirectoryDesign() {
  dbf_writer::TableDesign design;
  design.fields = {{"NOM", 'C', 20, 0}, {"TEL", 'C', 10, 0}, {"CP", 'N', 5, 0}};
  return design;
}

void WriteTable(const std::filesystem::path& path, const dbf_writer::TableDesign& design,
                const std::vector<dbf_writer::Record>& records) {
  if (!dbf_writer::WriteFile(path, dbf_writer::EncodeTable(design, records))) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

timespec ModificationTime(const std::filesystem::path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) throw std::runtime_error("cannot stat " + path.string());
  return status.st_mtim;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

size_t FieldPosition(const dbf_writer::TableDesign& design, size_t record, size_t field) {
  return dbf_writer::HeaderLength(design) + record * dbf_writer::RecordLength(design) +
         dbf_writer::FieldOffset(design, field);
}

bool LockedElsewhere(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  // Zeroed start and length with SEEK_SET cover the whole file, and open-file-description locks
  // require the zero l_pid.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // The kernel sets l_type to F_UNLCK when nothing conflicts, so another value means a lock is
  // held.
  const bool locked = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  close(fd);
  return locked;
}

std::string WithoutDate(std::string bytes) {
  // Three characters replace three bytes, so later offsets still hold; shorter input is returned
  // unchanged.
  if (bytes.size() >= kDateFirstByte + kDateLength) bytes.replace(kDateFirstByte, kDateLength, "???");
  return bytes;
}

}  // namespace clitest
