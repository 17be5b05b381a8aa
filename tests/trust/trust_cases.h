#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "tests/trust/corpus.h"

// The one table of damaged, foreign and awkward files that every face of the
// program (the engine, the command line, the window) is driven through.
namespace trust {

struct TrustCase {
  std::string name;
  // Makes the case inside `dir` and gives the path that the program is
  // handed (a table, a link, a folder, a FIFO...).
  std::function<std::filesystem::path(const std::filesystem::path& dir)> make;
  Expect expect = Expect::Refused;
  std::optional<dbf::ErrorKind> kind;
  std::vector<std::string> messageHas;
  // Permission bits only bind a user other than root: such a case is run
  // again as nobody when the tests run as root.
  bool asOtherUser = false;
  // Whether the case can be made here (an immutable file needs a file
  // system and a privilege that not every machine has); none: always.
  std::function<bool()> possible;
  // A handled case: the table's bytes as made, and where TEL starts, so that
  // the result of a run can be computed.
  std::optional<DamagedCase> table;
  // A table this user may read but not write: refused for a run, but listed
  // and simulated, which only read.
  bool readOnly = false;
};

std::vector<TrustCase> TrustCases();

// gtest shows a case by its name.
void PrintTo(const TrustCase& c, std::ostream* out);

// A gtest-friendly name: letters, digits and underscores.
std::string TestName(const std::string& name);

// What a file looks like, to show that nothing touched it: its type, mode,
// modification time and, for a regular file, its bytes. A FIFO is never
// opened; a link is followed.
struct FileSnapshot {
  bool exists = false;
  mode_t mode = 0;
  timespec mtime{};
  std::string bytes;
};
FileSnapshot Snapshot(const std::filesystem::path& path);
bool SameFile(const FileSnapshot& a, const FileSnapshot& b);

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

// The bytes a run from `before` must leave, old digit 0 and new digit 7 on
// the case's TEL field, apart from the three date bytes (taken from `after`).
std::string ExpectedAfterRun(const DamagedCase& table, const std::string& before, const std::string& after);

// Whether the three date bytes of `table` name today (the year stored as
// year - 1900, or modulo 100 as some FoxPro tables have it).
bool DateIsToday(const std::string& table);

// A folder of its own for one test, removed at the end (immutable files
// made mutable first); readable by others so that a child running as nobody
// can reach what is in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace trust
