#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dbf/error.h"
#include "dbf/journal_file.h"
#include "dbf/journal_format.h"
#include "dbf/table.h"

namespace dbf {

// The table's path as its journal knows it: absolute, symbolic links
// resolved, so that every way of naming one file finds one journal.
std::filesystem::path JournalKey(const std::filesystem::path& table);

// Where the journal of the last run on `table` is kept: the journals'
// folder, a file named after the table and a hash of its whole path, so
// that two tables of one name in two folders keep two journals.
Result<std::filesystem::path> JournalPathFor(const std::filesystem::path& table);

// The journal of one run, written while it runs: the walk tells it each
// record it changes, the table tells it what reached the file. It creates
// its file at the table's first write (a run that writes nothing leaves the
// previous journal alone), appends in blocks, and ends and syncs it just
// before the table's own sync.
class RunJournal final : public WriteObserver {
 public:
  // For the run about to change field `field` of `table`, opened from `path`.
  void Prepare(const std::filesystem::path& path, const Table& table, size_t field);

  // Record `recordNumber` (1 for the first) was changed from `before` to
  // `after` in the table's memory; records come in increasing order.
  // Encoded at once, at the end of the buffer, and held there uncommitted
  // until the table says the record reached the file.
  void Changed(int64_t recordNumber, char before, char after) {
    if (pendingCount_++ == 0) pendingFirst_ = recordNumber;
    pendingLast_ = recordNumber;
    encoder_.Add({recordNumber, before, after, false}, buffer_);
  }

  Result<void> BeforeFirstWrite() override;
  Result<void> RecordsWritten(int64_t first, int64_t end, bool failed) override;
  void BeforeSync(std::optional<std::array<uint8_t, 3>> dateWritten) override;

  // Why the journal could not be ended although the table was written: the
  // run cannot be undone.
  const std::optional<Error>& EndProblem() const { return endProblem_; }

 private:
  Result<void> WriteOut();
  // Makes the uncommitted changes of records [first, end) (0-based) part of
  // the journal, marked uncertain when `failed`.
  void Commit(int64_t first, int64_t end, bool failed);
  // Forgets the uncommitted changes.
  void DropPending();

  std::filesystem::path path_;
  Env* env_ = &SystemEnv();  // the table's, from Prepare
  journal::RunDescription run_;
  JournalFile file_;
  uint64_t fileSize_ = 0;
  bool broken_ = false;
  // buffer_ holds the journal's bytes not yet in its file: up to committed_
  // the changes that reached the table, then those still pending.
  std::string buffer_;
  size_t committed_ = 0;
  journal::ChangeEncoder encoder_;           // after every change, pending ones included
  journal::ChangeEncoder committedEncoder_;  // as it stood at committed_
  int64_t pendingCount_ = 0;
  int64_t pendingFirst_ = 0;
  int64_t pendingLast_ = 0;
  std::optional<Error> endProblem_;
};

}  // namespace dbf
