#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "dbf/error.h"

namespace dbf {

// What the journal of a table's last run says, for a caller that asks the
// user before undoing it.
struct LastRun {
  int64_t changed = 0;  // records written by the run (known once it ended)
  std::string field;    // the field's name as the header holds it
  bool ended = false;   // false: the run was killed, its journal may lack records
};

// The last run journaled for `table`; nothing when there is none.
Result<std::optional<LastRun>> FindLastRun(const std::filesystem::path& table);

enum class UndoEnd {
  Done,           // every journaled byte and the header's date are back
  NothingToUndo,  // no run of this table is journaled (or it was undone)
  Refused,        // the table was not opened, or a check failed: it was not written
  Failed,         // an error while writing: the undo is not complete
};

struct UndoReport {
  UndoEnd end = UndoEnd::Refused;
  int64_t restored = 0;  // records given back their byte before the run
  std::optional<Error> error;
  // Undone, but the journal could not be removed.
  std::optional<Error> journalLeft;
};

// Gives the table back as it was before its last run. The table is opened
// as a run opens it (exclusive, with the same refusals); it is written only
// when it is the very file the journal describes (same device and inode,
// same size, same field, same header date) and every byte the run wrote
// still holds what the run wrote. Then every byte before and the header's
// date bytes are put back and the journal is removed, so that a second undo
// finds nothing to undo.
UndoReport UndoLastRun(const std::filesystem::path& table);

// Every check UndoLastRun makes before its first write, made now without
// writing (the table opened for reading, under a shared lock): a caller
// that asks the user first learns a refusal before asking. The report is
// UndoLastRun's for a refusal (Refused or NothingToUndo, with its error);
// Done, with no error, when the undo may go ahead.
UndoReport CheckLastRun(const std::filesystem::path& table);

}  // namespace dbf
