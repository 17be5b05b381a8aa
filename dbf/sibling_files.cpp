/*
 * Finds a table's companion file by comparing names in lower case. Outside a SiblingListingScope,
 * each SiblingFile call walks the folder until a name matches. Inside one, the thread's first call
 * for a folder lists it whole into tCurrent, and later calls look names up there, so files created
 * meanwhile are not seen.
 */
#include "dbf/sibling_files.h"

#include <algorithm>
#include <memory>
#include <string>
#include <system_error>
#include <unordered_map>

#include "dbf/ascii_case.h"

namespace dbf {

// Each folder's files by their name in lower case, the first of a name in
// the folder's order when several differ only by case.
struct SiblingListingScope::Listings {
  std::unordered_map<std::string, std::unordered_map<std::string, std::filesystem::path>> folders;
};

namespace {

thread_local SiblingListingScope::Listings* tCurrent = nullptr;

// A bare "a.dbf" has an empty parent, which cannot be listed; "." stands for it.
std::filesystem::path FolderOf(const std::filesystem::path& table) {
  std::filesystem::path folder = table.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

template <class Visit>
void ListFolder(const std::filesystem::path& folder, Visit visit) {
  // An error ends the walk quietly: the names not reached count as absent.
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (!visit(it->path())) return;
}

}  // namespace

SiblingListingScope::SiblingListingScope() {
  // Only the outermost scope on a thread owns the listings; nested ones share them and leave them
  // in place.
  if (tCurrent == nullptr) tCurrent = owned_ = new Listings;
}

SiblingListingScope::~SiblingListingScope() {
  if (owned_ == nullptr) return;
  tCurrent = nullptr;
  delete owned_;
}

std::optional<std::filesystem::path> SiblingFile(const std::filesystem::path& table,
                                                 std::initializer_list<std::string_view> extensions) {
  const std::string stem = AsciiLower(table.stem().string());
  const std::filesystem::path folder = FolderOf(table);
  if (tCurrent == nullptr) {
    std::optional<std::filesystem::path> found;
    ListFolder(folder, [&](const std::filesystem::path& name) {
      const std::string extension = AsciiLower(name.extension().string());
      // Only the folder's names are lowered, so `extensions` must come in lower case.
      if (std::ranges::find(extensions, extension) == extensions.end() || AsciiLower(name.stem().string()) != stem)
        return true;
      found = name;
      return false;
    });
    return found;
  }
  auto [listed, added] = tCurrent->folders.try_emplace(folder.string());
  if (added) {
    ListFolder(folder, [&](const std::filesystem::path& name) {
      listed->second.try_emplace(AsciiLower(name.filename().string()), name);
      return true;
    });
  }
  // Here the order of `extensions` decides, not the folder's: for "A.DBF", "a.cpg" is tried first
  // if ".cpg" leads.
  for (const std::string_view extension : extensions)
    if (const auto it = listed->second.find(stem + std::string(extension)); it != listed->second.end())
      return it->second;
  return std::nullopt;
}

}  // namespace dbf
