#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// File names on this system are bytes. The lists keep each name's bytes and
// build paths from them, so a name that is not UTF-8 is found again exactly;
// text is made from a name only to show it.

// The text that shows `name`: UTF-8 when it is, else code page 1252 (the
// likeliest origin of a table's name that is not).
QString DisplayName(std::string_view name);

// Whether `name` matches the wildcard `mask` ("*" any run, "?" one byte),
// without regard to ASCII case.
bool MatchesMask(std::string_view name, std::string_view mask);

// The names in `directory` of the regular files (links followed) that match
// `mask`, hidden ones left out, sorted as they are shown. An unreadable
// directory lists nothing.
std::vector<std::string> MatchingFileNames(const std::filesystem::path& directory, std::string_view mask);

// The names of the sub-directories of `directory` (links followed), hidden
// ones left out, sorted as they are shown.
std::vector<std::string> SubdirectoryNames(const std::filesystem::path& directory);

// `directory` and each of its ancestors, from the root down; `directory`
// must be absolute.
std::vector<std::filesystem::path> PathFromRoot(const std::filesystem::path& directory);

// `directory` made absolute and without "." or ".." steps or a trailing
// separator.
std::filesystem::path NormalDirectory(const std::filesystem::path& directory);
