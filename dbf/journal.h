#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dbf/error.h"
#include "dbf/journal_file.h"
#include "dbf/journal_format.h"
#include "dbf/journal_store.h"
#include "dbf/table.h"

namespace dbf {

// The path of the newest job's journal of `table`; nothing when none is kept.
Result<std::optional<std::filesystem::path>> NewestJournalPath(const std::filesystem::path& table,
                                                               Env& env = SystemEnv());

namespace journal {

// What a run's rule does to one field: its bytes [offset, offset +
// before.size()) go from `before` to `after`, of the same length.
struct Span {
  uint32_t offset = 0;
  std::string before;
  std::string after;
};

}  // namespace journal

// Whether a run's rule changes a field's bytes `field`, and how. Called for
// every record of the table before the first write, from several threads at
// once: it must not touch anything but its arguments.
using PlanFunction = std::function<bool(std::string_view field, journal::Span& change)>;

// A rule that only replaces the field's first byte `before` by `after`:
// the journal plans it without a call a record.
struct FirstBytePlan {
  char before = 0;
  char after = 0;
};

// The journal of one run, which makes the run undoable whatever stops it.
//
// What must be durable before which write, and why:
//  1. Before the table's first write, the plan: for every record of the
//     table as the file holds it, the change the run's rule makes (record,
//     span, bytes before, bytes after). It is written under a name of its
//     own, synced, renamed into place, and its folder synced, in that order:
//     once the table holds one changed byte, a power loss can no longer
//     take the journal away, nor bring back an older job in its place.
//  2. Nothing else. The table's blocks are then written without syncing the
//     journal: whatever part of them reaches the disk, each planned record
//     holds its bytes before or its bytes after, and the undo puts the bytes
//     before back wherever the bytes after are. A record no plan names is
//     never written, so the undo never has to guess.
//  3. Only when the rule changes during the run (the window's digit lists
//     are read for every record) does the plan stop holding: the change is
//     marked in the journal and the changes from then on are journaled one
//     by one, synced before each block of the table that holds them.
//  4. The end of the run is appended and synced after the table's sync:
//     it says the run finished only once all it wrote is on the disk, so
//     that a run cut by a power loss before that is continued by its rerun
//     as one job. It never tells the undo what to do.
//
// A rerun on the same field with the same rule that finds the table's
// newest job unfinished continues that job (a new part, sealed the same
// way), so that one undo gives the table back as it was before the first.
class RunJournal final : public WriteObserver, public RecordsWatcher {
 public:
  // For the run about to change field `field` of `table`, opened from
  // `path`, with the rule that `plan` applies (its texts, to tell a rerun).
  // With `firstByte`, `plan` is that rule and the journal applies it itself.
  void Prepare(const std::filesystem::path& path, const Table& table, size_t field, std::string ruleBefore,
               std::string ruleAfter, PlanFunction plan, std::optional<FirstBytePlan> firstByte = std::nullopt);
  // The date bytes the run writes in the header, fixed at Prepare.
  std::array<uint8_t, 3> DateWritten() const { return part_.dateWritten; }

  // Record `record` (1 for the first) was changed as planned.
  void Changed() { ++changed_; }
  // `count` planned changes made at once (a block's).
  void Changed(int64_t count) { changed_ += count; }
  // From record `record` on, the run's rule is no longer the planned one.
  void Diverged(int64_t record);
  bool IsDiverged() const { return diverged_; }
  // Record `record` was changed by `change`, after Diverged; in increasing
  // record order.
  void Changed(int64_t record, const journal::Span& change) {
    ++changed_;
    told_.Add(record, change.offset, change.before, change.after);
  }
  // How the run ended, for the end block: told before the table's close.
  void SetOutcome(int64_t visited, bool completed) {
    visited_ = visited;
    completed_ = completed;
  }

  // After the pass: whether its plan names no record, so that the run has
  // nothing to write.
  bool PlansNothing() const;
  // The journal of a run that wrote nothing to its table goes, unless it was
  // put in place.
  void Discard();

  RecordsWatcher* PlanWatcher() override { return prepared_ ? this : nullptr; }
  // The plan made from the records the pass shows, a stretch a thread.
  void Start(size_t stretches) override;
  void Records(size_t stretch, int64_t first, int64_t count, const char* records) override;
  void Finished(size_t stretch) override;
  Result<void> BeforeFirstWrite() override;
  Result<void> BeforeBlockWrite() override;
  Result<void> RecordsWritten(int64_t first, int64_t end, bool failed) override;
  void AfterSync(std::optional<std::array<uint8_t, 3>> dateWritten, bool synced) override;

  // Why the run cannot be undone although the table was written.
  const std::optional<Error>& EndProblem() const { return endProblem_; }

 private:
  struct StretchPlan {
    journal::EntryEncoder encoder;
    uint64_t fingerprints = 0;
    journal::Span scratch;
    std::optional<Error> error;
  };
  // Makes the journal's file, under its name of its own, up to the part's
  // start: the plan's blocks follow as the pass makes them.
  Result<void> StartFile();
  Result<void> WritePlanBlocks(const std::vector<std::string>& payloads);
  Result<void> Append(char type, std::string_view payload);
  Result<void> AppendTold();

  bool prepared_ = false;
  std::filesystem::path path_;
  journal::JobHead head_;
  journal::PartStart part_;
  uint32_t recordLength_ = 0;
  PlanFunction plan_;
  std::optional<FirstBytePlan> firstByte_;
  std::vector<StretchPlan> stretches_;

  Env* env_ = &SystemEnv();  // the table's, from Prepare
  JournalFile file_;
  bool opened_ = false;
  bool passAgain_ = false;
  std::optional<Error> openError_;
  std::filesystem::path folder_;
  bool folderMade_ = false;  // by this run
  std::vector<uint64_t> jobs_;
  bool continues_ = false;
  uint64_t partSeed_ = 0;
  uint64_t planStart_ = 0;
  std::atomic<uint64_t> planEnd_ = 0;
  std::atomic<int64_t> planBlocks_ = 0;
  uint64_t fileSize_ = 0;
  uint64_t lastCheck_ = 0;
  bool broken_ = false;

  bool diverged_ = false;
  bool voidWritten_ = false;
  int64_t divergedAt_ = 0;
  journal::EntryEncoder told_;

  int64_t changed_ = 0;
  int64_t visited_ = 0;
  bool completed_ = false;
  std::optional<Error> endProblem_;
};

}  // namespace dbf
