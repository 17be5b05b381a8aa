/*
 * Lists the files or sub-directories of a directory under their native names, and makes text from
 * a name for display and sorting. Both listings share one helper that reads the directory, drops
 * hidden entries, applies the caller's test and sorts what is left. Other functions match
 * wildcards, carry names through QVariant, and normalise a directory or split it into its
 * ancestors. File system calls report through error codes, so a failed read shortens a listing
 * instead of throwing.
 */
#include "platform/file_names.h"

#include <algorithm>
#include <system_error>

#include "platform/cp1252.h"

namespace fs = std::filesystem;

namespace {

template <class Char>
Char LowerAscii(Char c) {
  // Characters outside A to Z pass unchanged, whatever the locale, so accented letters match only
  // in the same case.
  return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

#ifdef _WIN32
bool Hidden(const fs::directory_entry& entry, const NativeName&) { return HasHiddenAttribute(entry.path()); }
#else
bool Hidden(const fs::directory_entry&, const NativeName& name) { return !name.empty() && name.front() == '.'; }
#endif

// As shown: without regard to case, then by code units so that the order is total.
void SortForDisplay(std::vector<NativeName>& names) {
  std::ranges::sort(names, [](const NativeName& a, const NativeName& b) {
    const int byText = DisplayName(a).compare(DisplayName(b), Qt::CaseInsensitive);
    // "A.dbf" and "a.dbf" compare equal as text; their code units then put "A.dbf" first, so the
    // order does not depend on how the directory was read.
    return byText != 0 ? byText < 0 : a < b;
  });
}

template <class Keep>
std::vector<NativeName> NamesIn(const fs::path& directory, Keep keep) {
  std::vector<NativeName> names;
  std::error_code error;
  // A failure to open or advance ends the loop, and the names gathered until then are still sorted
  // and returned.
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    NativeName name = it->path().filename().native();
    // Kept apart from the loop's error: an entry whose status cannot be read is left out, and the
    // reading goes on.
    std::error_code statError;
    if (!Hidden(*it, name) && keep(*it, name, statError)) names.push_back(std::move(name));
  }
  SortForDisplay(names);
  return names;
}

}  // namespace

QString DisplayName(std::string_view name) {
  if (IsValidUtf8(name)) return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  return DecodeWindows1252(name);
}

namespace {

template <class Char>
bool MatchesMaskOf(std::basic_string_view<Char> name, std::string_view mask) {
  // Greedy wildcard matching, going back to the last "*" on a mismatch.
  size_t n = 0, m = 0, starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    // Going through unsigned char stops a mask byte above 127 from being sign-extended when it is
    // compared with a wide character.
    if (m < mask.size() &&
        (mask[m] == '?' || static_cast<Char>(LowerAscii(static_cast<unsigned char>(mask[m]))) == LowerAscii(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (starMask != std::string_view::npos) {
      // The last star takes in one more character and the rest of the mask is tried again. With
      // "aab" and "*ab", the first "a" matches but "b" fails on the second "a"; the star then
      // takes the first "a", and "ab" matches the rest.
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) { return MatchesMaskOf(name, mask); }

#ifdef _WIN32
bool MatchesMask(std::wstring_view name, std::string_view mask) { return MatchesMaskOf(name, mask); }
#endif

QVariant NameData(const NativeName& name) {
#ifdef _WIN32
  return QString::fromStdWString(name);
#else
  // Carried as bytes, not text, so that a name that is not UTF-8 survives the round trip through
  // NameFromData.
  return QByteArray(name.data(), static_cast<qsizetype>(name.size()));
#endif
}

NativeName NameFromData(const QVariant& data) {
#ifdef _WIN32
  return data.toString().toStdWString();
#else
  const QByteArray bytes = data.toByteArray();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
#endif
}

std::vector<NativeName> MatchingFileNames(const fs::path& directory, std::string_view mask) {
  return NamesIn(directory, [mask](const fs::directory_entry& entry, const NativeName& name, std::error_code& error) {
    // The mask is tested first, so a status lookup is spent only on names that match.
    return MatchesMask(name, mask) && entry.is_regular_file(error);
  });
}

std::vector<NativeName> SubdirectoryNames(const fs::path& directory) {
  return NamesIn(directory, [](const fs::directory_entry& entry, const NativeName&, std::error_code& error) {
    return entry.is_directory(error);
  });
}

// "/usr/lib" gives "/", "/usr" and "/usr/lib".
std::vector<fs::path> PathFromRoot(const fs::path& directory) {
  std::vector<fs::path> steps;
  fs::path current;
  for (const fs::path& part : directory) {
    // A trailing separator yields an empty last part, which would otherwise add the same directory
    // a second time.
    if (part.empty()) continue;
    current /= part;
    // "C:" alone, before "C:\", is the drive's current directory, no step.
    if (current == directory.root_name() && directory.has_root_directory()) continue;
    steps.push_back(current);
  }
  return steps;
}

fs::path NormalDirectory(const fs::path& directory) {
  std::error_code error;
  fs::path absolute = fs::absolute(directory, error);
  if (error) absolute = directory;
  fs::path normal = absolute.lexically_normal();
  // "/a/b/" has no file name after its last separator, so its parent path is "/a/b". A bare root
  // has no relative path and keeps its separator.
  if (normal.has_relative_path() && !normal.has_filename()) normal = normal.parent_path();
  return normal;
}
