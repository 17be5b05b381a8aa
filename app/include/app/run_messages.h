#pragma once

#include <QString>
#include <filesystem>
#include <optional>

#include "dbf/prefix_walk.h"

// What the user reads when a run did not go to the end of the table, naming
// the table and saying why; nothing when it did. `started` tells whether the
// walk had reached the records: a run stopped before that was refused at the
// open and reads as a listing's refusal would.
std::optional<QString> RunFailureMessage(const std::filesystem::path& table, const dbf::PrefixWalkReport& report,
                                         bool started);

// After a run that changed records of a table that has an index: the index
// was left alone and no longer matches.
QString IndexOutOfDateMessage(const std::filesystem::path& table);

// The line the window's bottom panel shows after a run, naming the table by
// its file name: what the walk visited and changed, or, when nothing
// changed, that no number of `field` begins with `oldDigit`; for a run that
// did not go to the end, that it did not (its message box says why).
QString RunResultLine(const std::filesystem::path& table, const QString& field, const QString& oldDigit,
                      const dbf::PrefixWalkReport& report, bool started);

// When the system started no thread for the work of a run or an undo (too
// many programs, too little memory): nothing was read or written.
QString ThreadNotStartedMessage(const std::filesystem::path& table);

// "1 enregistrement", "2 enregistrements", "1 000 000 enregistrements".
QString RecordCountText(int64_t count);
