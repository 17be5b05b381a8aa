/*
 * Asks SiblingFile for an index and keeps only whether one exists.
 */
#include "dbf/index_files.h"

#include "dbf/sibling_files.h"

namespace dbf {

bool HasIndexFileBeside(const std::filesystem::path& table) {
  return SiblingFile(table, {".mdx", ".cdx", ".ndx"}).has_value();
}

}  // namespace dbf
