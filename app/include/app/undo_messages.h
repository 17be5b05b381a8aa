#pragma once

#include <QString>
#include <filesystem>

#include "dbf/prefix_walk.h"
#include "dbf/undo.h"

// What the window says about undoing a table's last run.

// The question asked before an undo: the table, how many records go back,
// and the field `checked`, as the undo's checks named it (NAME#N where the
// table has several fields of its name).
QString UndoQuestion(const std::filesystem::path& table, const dbf::LastRun& run, const dbf::UndoReport& checked);

// The bottom panel's line after an undo that was made or refused.
QString UndoResultLine(const std::filesystem::path& table, const dbf::UndoReport& report);

// The message box of an undo that was not made (nothing to undo included),
// naming the table and saying why; nothing when it was made.
std::optional<QString> UndoFailureMessage(const std::filesystem::path& table, const dbf::UndoReport& report);

// The panel line of a run that Ctrl+Z can undo, from the run's own line: a
// completed run says how many numbers of how many records changed, briefly
// enough to leave room for the hint; any other keeps its line.
QString UndoableRunLine(const QString& runLine, const std::filesystem::path& table,
                        const dbf::PrefixWalkReport& report);

// Whether the run just made left a journal that an undo can use.
bool RunIsUndoable(const std::filesystem::path& table, const dbf::PrefixWalkReport& report);
