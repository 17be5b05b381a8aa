#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/env.h"
#include "dbf/error.h"
#include "dbf/prefix_rewrite.h"

namespace dbf {

// The window's two digit texts in force for one record. A record matches when `before`
// is exactly one byte and equals the field's first stored byte; an empty or
// longer text never matches. `after`'s first byte takes the place of the
// field's first byte (an empty `after` leaves a match unchanged).
struct PrefixDigits {
  std::string before;
  std::string after;
};

// What the walk is given by its caller. `digits`, when set, is asked before
// every record, so a caller may change them during the run (without it the
// request's fixed digits serve for every record); `afterRecord` is told
// the number of records visited so far after each one and returns false to
// stop the walk at that record boundary.
//
// A caller that need not hear of every record sets `reached` instead of
// afterRecord (and no `digits`, no `matched`): a run of one digit then goes
// a block of records at a time in one tight loop. `reached` is told the
// number of records visited so far at the end of every block and at the
// count it asked for by its last answer, whichever comes first (after the
// first record, before its first answer); it answers the count at which it
// next wants to be told (kEveryBlock for the ends of blocks only), or
// kStopWalk to stop the walk at that record boundary. A run the block loop
// does not serve (prefixes of other lengths) tells `reached` after every
// record.
inline constexpr int64_t kEveryBlock = INT64_MAX;
inline constexpr int64_t kStopWalk = -1;
struct PrefixWalkHooks {
  std::function<PrefixDigits()> digits;
  std::function<void(int64_t recordCount)> started;  // once, before record 1
  std::function<bool(int64_t visited)> afterRecord;
  // With the request's prefixes: told of every record that they change or
  // that does not fit, in record order, with its field's bytes before and
  // after (`after` is empty when it does not fit, see PrefixFit).
  std::function<void(int64_t record, std::string_view before, std::string_view after, PrefixFit fit)> matched{};
  std::function<int64_t(int64_t visited)> reached{};
};

struct PrefixWalkRequest {
  std::filesystem::path table;
  std::string field;      // the field's name: the header's bytes, its shown name, or NAME#N (field_choice.h)
  bool simulate = false;  // count what would change, write nothing
  PrefixDigits digits{};  // for every record, unless the hooks give digits
  // The command line's renumbering: when set, it serves every record in
  // place of the digits (the hooks' digits are not asked). Prefixes of
  // different lengths are for character fields (type C) only, since the
  // other types align their text to the right.
  std::optional<PrefixChange> prefixes{};
  // Keep the journal that lets the run be undone (the benchmark turns it off
  // to weigh it). A simulation never keeps one.
  bool journal = true;
  // The size of the block of records held in memory (Context::SetBlockBytes);
  // unset, the engine's default. Tests set a small one to cross block edges
  // with a few records.
  std::optional<size_t> blockBytes{};
  // The system calls of the run's table and journal (Context::SetEnvironment);
  // unset, the system itself. Tests pass one that fails or counts.
  Env* env = nullptr;
  // The field by its place in the header (0 for the first), as a list of the
  // table's fields holds it; `field` must then be that field's name (its
  // bytes or shown name), so that a table changed since it was listed is
  // refused rather than run on another field.
  std::optional<size_t> fieldIndex{};
};

enum class WalkEnd {
  Completed,    // every record visited, table closed
  Interrupted,  // stopped by afterRecord or a stop request; what was done is written and synced
  Refused,      // not started: open, field or check failed; nothing written
  Failed,       // an error during the walk or at close; see `error`
};

// How many of the records that do not fit a report names.
inline constexpr size_t kNamedNotFitting = 1000;

struct PrefixWalkReport {
  WalkEnd end = WalkEnd::Refused;
  int64_t recordCount = 0;
  int64_t visited = 0;
  int64_t changed = 0;  // records whose bytes changed (would change, in a simulation)
  // Records that begin with the old prefix but whose text the longer new
  // one would push past the field's end: left alone, never cut.
  int64_t notFitting = 0;
  std::vector<int64_t> notFittingRecords;  // their numbers, the first kNamedNotFitting of them
  std::optional<Error> error;
  // Records were changed and an index file stands beside the table (same
  // base name, .mdx, .cdx or .ndx): that index no longer matches the table.
  // A header that claims a production index with no such file beside it
  // puts nothing out of date.
  bool indexOutOfDate = false;
  // The table was written but its journal could not be ended: the run
  // cannot be undone.
  std::optional<Error> journalError;
};

// Opens the table for exclusive use without index files (a simulation: for
// reading, with a lock that keeps writers out), walks every record
// in record-number order, deleted ones included, rewrites the first byte of
// the field where it matches and the bytes differ (or its prefix, with the
// request's prefixes), and closes the table. The run is journaled before
// its first write (see journal.h), so that UndoLastRun can put it back
// whatever stops it.
PrefixWalkReport RunPrefixWalk(const PrefixWalkRequest& request, const PrefixWalkHooks& hooks);

}  // namespace dbf
