#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "tools/dbf_writer.h"

// Tables on disk for the command-line tests, and what can be said of their bytes.
namespace clitest {

// The directory layout the tests use: NOM C20, TEL C10, CP N5.
dbf_writer::TableDesign DirectoryDesign();
constexpr size_t kTelField = 1;

void WriteTable(const std::filesystem::path& path, const dbf_writer::TableDesign& design,
                const std::vector<dbf_writer::Record>& records);

// The modification time, to the nanosecond.
timespec ModificationTime(const std::filesystem::path& path);
bool SameTime(const timespec& a, const timespec& b);

// Where field `field` of record `record` (0 for the first) starts in the file.
size_t FieldPosition(const dbf_writer::TableDesign& design, size_t record, size_t field);

// Whether another process holds a lock on the file (as korvane-cli does
// while it walks a table), found without taking one.
bool LockedElsewhere(const std::filesystem::path& path);

// The three bytes of the last-update date, which every writing run sets.
constexpr size_t kDateFirstByte = 1;
constexpr size_t kDateLength = 3;

// `bytes` without the date of last update, for comparing two tables.
std::string WithoutDate(std::string bytes);

}  // namespace clitest
