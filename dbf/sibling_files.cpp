#include "dbf/sibling_files.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "dbf/ascii_case.h"

namespace dbf {

std::optional<std::filesystem::path> SiblingFile(const std::filesystem::path& table,
                                                 std::initializer_list<std::string_view> extensions) {
  const std::string stem = AsciiLower(table.stem().string());
  std::filesystem::path folder = table.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::path& name = it->path();
    const std::string extension = AsciiLower(name.extension().string());
    if (std::ranges::find(extensions, extension) == extensions.end()) continue;
    if (AsciiLower(name.stem().string()) == stem) return name;
  }
  return std::nullopt;
}

}  // namespace dbf
