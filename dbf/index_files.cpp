#include "dbf/index_files.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "dbf/ascii_case.h"

namespace dbf {

bool HasIndexFileBeside(const std::filesystem::path& table) {
  const std::string stem = AsciiLower(table.stem().string());
  std::filesystem::path folder = table.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::path& name = it->path();
    const std::string extension = AsciiLower(name.extension().string());
    if (extension != ".mdx" && extension != ".cdx" && extension != ".ndx") continue;
    // Tables copied from DOS often mix the case of their base names too.
    if (AsciiLower(name.stem().string()) == stem) return true;
  }
  return false;
}

}  // namespace dbf
