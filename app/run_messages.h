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

// "1 enregistrement", "2 enregistrements", "1 000 000 enregistrements".
QString RecordCountText(int64_t count);
