#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace dbf {

// The first file beside `table` with the same base name and one of
// `extensions` (".cpg", ".mdx"...), letters in any case: tables copied from
// DOS often mix the case of their names. Nothing is opened.
std::optional<std::filesystem::path> SiblingFile(const std::filesystem::path& table,
                                                 std::initializer_list<std::string_view> extensions);

}  // namespace dbf
