#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace dbf {

// A file beside `table` with the same base name and one of `extensions`
// (".cpg", ".mdx"..., given in lower case), letters in any case: tables copied from
// DOS often mix the case of their names. Nothing is opened. The folder is
// listed to find it (no name can be tried for every mix of cases), once per
// folder while a SiblingListingScope lives on this thread.
std::optional<std::filesystem::path> SiblingFile(const std::filesystem::path& table,
                                                 std::initializer_list<std::string_view> extensions);

// While one lives, SiblingFile on this thread lists each folder once and
// answers from that listing: a call over many tables of one folder then
// costs one listing, not one (or more) a table, and the cost of a table no
// longer grows with the size of its folder. A file made beside a table
// during the scope is not seen in it, so a scope spans one command (a run,
// a listing, an undo over the tables given), never the life of a window.
// Scopes nest: the outermost one keeps the listings.
class SiblingListingScope {
 public:
  SiblingListingScope();
  ~SiblingListingScope();
  SiblingListingScope(const SiblingListingScope&) = delete;
  SiblingListingScope& operator=(const SiblingListingScope&) = delete;

  struct Listings;

 private:
  Listings* owned_ = nullptr;  // null in a nested scope
};

}  // namespace dbf
