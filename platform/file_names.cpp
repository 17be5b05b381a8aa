#include "platform/file_names.h"

#include <algorithm>
#include <system_error>

#include "platform/cp1252.h"

namespace fs = std::filesystem;

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool Hidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

// As shown: without regard to case, then by bytes so that the order is total.
void SortForDisplay(std::vector<std::string>& names) {
  std::ranges::sort(names, [](const std::string& a, const std::string& b) {
    const int byText = DisplayName(a).compare(DisplayName(b), Qt::CaseInsensitive);
    return byText != 0 ? byText < 0 : a < b;
  });
}

template <class Keep>
std::vector<std::string> NamesIn(const fs::path& directory, Keep keep) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().native();
    std::error_code statError;
    if (!Hidden(name) && keep(*it, name, statError)) names.push_back(std::move(name));
  }
  SortForDisplay(names);
  return names;
}

}  // namespace

QString DisplayName(std::string_view name) {
  if (IsValidUtf8(name)) return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  return DecodeWindows1252(name);
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  // Greedy wildcard matching, going back to the last "*" on a mismatch.
  size_t n = 0, m = 0, starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || LowerAscii(mask[m]) == LowerAscii(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

std::vector<std::string> MatchingFileNames(const fs::path& directory, std::string_view mask) {
  return NamesIn(directory, [mask](const fs::directory_entry& entry, const std::string& name, std::error_code& error) {
    return MatchesMask(name, mask) && entry.is_regular_file(error);
  });
}

std::vector<std::string> SubdirectoryNames(const fs::path& directory) {
  return NamesIn(directory, [](const fs::directory_entry& entry, const std::string&, std::error_code& error) {
    return entry.is_directory(error);
  });
}

std::vector<fs::path> PathFromRoot(const fs::path& directory) {
  std::vector<fs::path> steps;
  fs::path current;
  for (const fs::path& part : directory) {
    if (part.empty()) continue;
    current /= part;
    steps.push_back(current);
  }
  return steps;
}

fs::path NormalDirectory(const fs::path& directory) {
  std::error_code error;
  fs::path absolute = fs::absolute(directory, error);
  if (error) absolute = directory;
  fs::path normal = absolute.lexically_normal();
  if (normal.has_relative_path() && !normal.has_filename()) normal = normal.parent_path();
  return normal;
}
