#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "dbf/env.h"
#include "dbf/error.h"

namespace dbf {

// The jobs of one table that are kept for undoing; making one more removes
// the oldest.
inline constexpr size_t kKeptJobs = 10;

// What the journal of a table's newest job says, for a caller that asks the
// user before undoing it.
struct LastRun {
  int64_t changed = 0;  // records its runs said they changed (those that ended)
  std::string field;    // the field's name as the header holds it
  bool ended = false;   // false: its last run was stopped, killed or cut by a power loss
  int parts = 1;        // the runs it gathers: a run and the reruns that finished it
  size_t jobs = 1;      // the jobs kept for the table, this one included
  bool counted = true;  // every run of it ended: `changed` is the whole count
};

// The newest job journaled for `table`; nothing when there is none. The
// journals' folder and reads go through `env`.
Result<std::optional<LastRun>> FindLastRun(const std::filesystem::path& table, Env& env = SystemEnv());

enum class UndoEnd {
  Done,           // every planned record holds its bytes before again, and the header its date
  NothingToUndo,  // no job of this table is journaled (or every one was undone)
  Refused,        // the table was not opened, or a check failed: it was not written
  Failed,         // an error while writing: undoing again finishes the undo
};

struct UndoReport {
  UndoEnd end = UndoEnd::Refused;
  int64_t restored = 0;  // records given back their bytes before the job
  std::optional<Error> error;
  // Undone, but the journal could not be removed.
  std::optional<Error> journalLeft;
  // The job's field as the user names it (FieldChoiceText: NAME#N where the
  // table has several fields of its name), once the checks have found it.
  std::string field;
  bool interrupted = false;   // the job undone had not finished
  int parts = 1;              // the runs of the job undone
  size_t left = 0;            // jobs still kept after it: another undo goes on with the next
  bool undoneBefore = false;  // NothingToUndo: jobs were kept for this table, and all were undone
  bool olderDropped = false;  // NothingToUndo: older jobs were dropped past the bound
};

// Gives the table back as it was before its newest job (a run, and the
// reruns that finished it), whatever stopped the job's runs. The table is
// opened as a run opens it (exclusive, with the same refusals). Nothing is
// written unless every check holds: the journal's blocks and the folder it
// lies in, the very file it describes (device, inode, size, the content of
// the records it planned to change), the field, the header's date, and
// every planned record holding either its bytes before or its bytes after.
// Then the bytes before go back wherever the bytes after are, with the
// header's date, the table is synced, and the journal is removed, so that
// the next undo goes on with the job before. An undo that is stopped part
// way leaves a table that undoing again finishes.
// `blockBytes`, when set, is the block of records held in memory
// (Context::SetBlockBytes); tests set a small one to cross block edges.
// The table's system calls and the journals' go through `env` (the system
// itself unless a test passes one that fails).
UndoReport UndoLastRun(const std::filesystem::path& table, std::optional<size_t> blockBytes = std::nullopt,
                       Env& env = SystemEnv());

// Every check UndoLastRun makes before its first write, made now without
// writing (the table opened for reading, under a shared lock): a caller
// that asks the user first learns a refusal before asking. The report is
// UndoLastRun's for a refusal (Refused or NothingToUndo, with its error);
// Done, with no error, when the undo may go ahead.
UndoReport CheckLastRun(const std::filesystem::path& table, Env& env = SystemEnv());

}  // namespace dbf
