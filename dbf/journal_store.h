#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dbf/error.h"
#include "dbf/journal_file.h"
#include "dbf/journal_format.h"
#include "dbf/undo.h"

// Where the journals of a table are kept and how one is read back: the
// jobs of a table in a folder of its own, newest last, each checked block by
// block before anything it says is believed.
namespace dbf {

// The runs one job may gather (a run and the reruns that finished it).
inline constexpr size_t kMostParts = 16;

// The table's path as its journals know it: absolute, symbolic links
// resolved, so that every way of naming one file finds one journal.
std::filesystem::path JournalKey(const std::filesystem::path& table);
std::string PathBytes(const std::filesystem::path& path);

// The folder of `table`'s jobs (made when `make`): named after the table and
// the SHA-256 of its whole path, so that two tables never share it.
Result<std::filesystem::path> TableJournalFolder(Env& env, const std::filesystem::path& table, bool make);
// Where earlier versions kept the journal of a table's last run.
Result<std::filesystem::path> LegacyJournalPath(Env& env, const std::filesystem::path& table);
// The three at once, from one look at the journals' folder and one
// resolution of the table's path (each walks every folder of a path): its
// key, its jobs' folder as TableJournalFolder gives it, and where earlier
// versions kept its journal.
struct TableJournals {
  std::filesystem::path key;
  std::filesystem::path folder;
  bool folderExists = false;  // made, with `make`
  bool made = false;          // by this call
  std::filesystem::path legacy;
};
Result<TableJournals> FindTableJournals(Env& env, const std::filesystem::path& table, bool make);

// The numbers of the jobs in `folder`, oldest first; none when it is
// missing. A folder that cannot be read is an error, never taken for an
// empty one: a run would number its job as one of those it could not see.
Result<std::vector<uint64_t>> JobNumbers(Env& env, const std::filesystem::path& folder);
std::filesystem::path JobPath(const std::filesystem::path& folder, uint64_t number);
// Says, in `folder`, that older jobs were dropped past the bound.
inline constexpr const char* kDroppedMarker = "anciennes-oubliees";

// A block of a journal file: where its payload lies and the check it
// follows.
struct BlockAt {
  uint64_t offset = 0;  // of the payload
  uint32_t length = 0;
  uint64_t seed = 0;  // the check its own is seeded with
  int64_t first = 0;  // a change block's first record
};

struct ScannedPart {
  journal::PartStart start;
  BlockAt startAt;
  journal::PartSeal seal;
  std::vector<BlockAt> plan;
  std::optional<int64_t> voidFrom;  // the plan holds below this record only
  std::vector<BlockAt> told;        // changes journaled one by one after voidFrom
  std::optional<journal::PartEnd> end;
};

// How much of a journal its scan reads at a time. One no larger is read in
// one piece and kept by the scan, so that the walks of its entries read
// nothing again: the journal of a small table costs one read.
inline constexpr size_t kJournalReadAhead = 64 << 10;

// A job's journal read back and checked: its head and parts, the file kept
// open to walk the entries.
struct ScannedJob {
  std::filesystem::path path;
  journal::JobHead head;
  std::vector<ScannedPart> parts;
  uint64_t validBytes = 0;  // the blocks that hold, from the file's start
  uint64_t lastCheck = 0;
  JournalReader reader;
  // Its plans' change blocks were framed, not checked: see ScanPlan.
  bool planUnchecked = false;
  // The whole file as the scan read and checked it, when it was no larger
  // than kJournalReadAhead; empty otherwise.
  std::string whole;
  // A journal of earlier versions: the run's one part, its whole bytes.
  bool legacy = false;
  std::string legacyBytes;
  journal::Journal legacyJournal;
};

// The most bytes a job's journal of a table of `records` records and a field
// of `width` bytes may hold: what is larger was not written by a run.
uint64_t MostJournalBytes(int64_t records, uint32_t width);

// The head alone of the journal at `path`, checked; nothing when it cannot
// be read or does not hold. Enough to tell that a job is of another rule or
// field without reading it all.
std::optional<journal::JobHead> ReadJobHead(Env& env, const std::filesystem::path& path);

// How a scan takes the plans' change blocks of a journal larger than
// kJournalReadAhead: read and checked (Checked), or only framed, their
// places and first records taken from their heads (FramesOnly), which
// spares reading the plan twice when its walk reads it all anyway. Whoever
// scans with FramesOnly must read every one of those blocks through
// ReadChangeBlock, which checks it, before it believes anything the plan
// says, its blocks' order included.
enum class ScanPlan { Checked, FramesOnly };

// Reads and checks the journal at `path`, refusing one larger than `most`.
// The folder's calls and the journal's reads go through `env`.
Result<ScannedJob> ScanJob(Env& env, const std::filesystem::path& path, uint64_t most,
                           ScanPlan plan = ScanPlan::Checked);
Result<ScannedJob> ScanLegacyJob(Env& env, const std::filesystem::path& path, uint64_t most);

// The payload of the change block `block` of `job`, checked again: taken
// from the bytes the scan kept, or read into `bytes` (a journal larger than
// kJournalReadAhead is read a block at a time, never held whole). Safe to
// call from several threads, each with its own `bytes`.
Result<std::string_view> ReadChangeBlock(const ScannedJob& job, const BlockAt& block, std::string& bytes);

// Calls `each` with every entry of part `part` of `job`, in record order;
// stops at the first error it returns.
Result<void> ForEachEntry(const ScannedJob& job, size_t part,
                          const std::function<Result<void>(const journal::Entry&)>& each);

Error DamagedJournal(const std::filesystem::path& path, const std::string& why);

}  // namespace dbf
