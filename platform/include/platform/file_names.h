#pragma once

#include <QString>
#include <QVariant>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// File names are what the system keeps: bytes on POSIX, UTF-16 on Windows.
// The lists keep each name as the system gave it and build paths from it, so
// a name that is not UTF-8 (POSIX) is found again exactly; text is made from
// a name only to show it.
using NativeName = std::filesystem::path::string_type;

// The text that shows `name`: UTF-8 when it is, else code page 1252 (the
// likeliest origin of a table's name that is not).
QString DisplayName(std::string_view name);

// Whether `name` matches the wildcard `mask` ("*" any run, "?" one
// character), without regard to ASCII case.
bool MatchesMask(std::string_view name, std::string_view mask);

#ifdef _WIN32
// A UTF-16 name as it is.
QString DisplayName(std::wstring_view name);
bool MatchesMask(std::wstring_view name, std::string_view mask);
// Whether the file or directory has the hidden attribute.
bool HasHiddenAttribute(const std::filesystem::path& path);
// The process's command-line argument `index` in UTF-16, when `narrow` is
// that argument as the C library gave it in argv (its ANSI form); nothing
// otherwise.
std::optional<std::wstring> WideArgument(int index, const char* narrow);
#endif

// A name kept in an item of a list, and the name found again from it.
QVariant NameData(const NativeName& name);
NativeName NameFromData(const QVariant& data);

// The names in `directory` of the regular files (links followed) that match
// `mask`, hidden ones left out (a leading dot on POSIX, the hidden attribute
// on Windows), sorted as they are shown. An unreadable directory lists nothing.
std::vector<NativeName> MatchingFileNames(const std::filesystem::path& directory, std::string_view mask);

// The names of the sub-directories of `directory` (links followed), hidden
// ones left out, sorted as they are shown.
std::vector<NativeName> SubdirectoryNames(const std::filesystem::path& directory);

// `directory` and each of its ancestors, from the root down; `directory`
// must be absolute.
std::vector<std::filesystem::path> PathFromRoot(const std::filesystem::path& directory);

// `directory` made absolute and without "." or ".." steps or a trailing
// separator.
std::filesystem::path NormalDirectory(const std::filesystem::path& directory);
