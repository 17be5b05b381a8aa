#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "dbf/table.h"
#include "tools/trust_corpus.h"

// How the trust tests reach a table besides the program: an open as the
// program makes it, the lock seen with the system's own calls, and the bytes
// a failed run may have touched.
namespace trust {

// An open for exclusive use without index files, as every face opens.
dbf::Result<dbf::Table> OpenExclusive(const std::filesystem::path& path);

// Whether nothing holds the table: flock and an open-file-description lock
// both taken and dropped at once. Asked with the system's own calls, so that
// a fault planned in the engine is left for the test.
bool LockIsFree(const std::filesystem::path& path);

// For a run that may have stopped anywhere: every byte as it was, but a
// matching first byte old or new and the date old or today's. Gives the
// first byte that breaks this, or -1.
int64_t FirstUntouchableByteChanged(const DamagedCase& table, const std::string& before, const std::string& after);

}  // namespace trust
