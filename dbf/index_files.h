#pragma once

#include <filesystem>

namespace dbf {

// Whether an index file lies beside the table: same base name, extension
// .mdx, .cdx or .ndx, letters in any case. Nothing is opened.
bool HasIndexFileBeside(const std::filesystem::path& table);

}  // namespace dbf
