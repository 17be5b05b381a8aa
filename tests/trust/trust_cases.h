#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tests/support/shared_scratch_dir.h"
#include "tools/trust_corpus.h"

// The one table of damaged, foreign and awkward files that every face of the
// program (the engine, the command line, the window) is driven through.
namespace trust {

// The shared test helpers. A case that runs again as another user, or that
// makes a file immutable, is made in a SharedScratchDir.
using test_support::FileSnapshot;
using test_support::ReadBytes;
using test_support::ScratchDir;
using test_support::SharedScratchDir;
using test_support::Snapshot;
using test_support::WriteBytes;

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

// The bytes a run from `before` must leave, old digit 0 and new digit 7 on
// the case's TEL field, apart from the three date bytes (taken from `after`).
std::string ExpectedAfterRun(const DamagedCase& table, const std::string& before, const std::string& after);

// Whether the three date bytes of `table` name today (the year stored as
// year - 1900, or modulo 100 as some FoxPro tables have it).
bool DateIsToday(const std::string& table);

}  // namespace trust
