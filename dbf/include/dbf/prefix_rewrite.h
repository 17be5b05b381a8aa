#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace dbf {

// A renumbering of whole prefixes: a field whose stored text begins with
// `before` gets `after` in its place, the rest of its text right behind it.
// Both are one or more bytes; when their lengths differ the rest of the
// text moves, into the field's trailing blanks or leaving blanks behind.
struct PrefixChange {
  std::string before;
  std::string after;
  bool operator==(const PrefixChange&) const = default;
};

enum class PrefixFit {
  NoMatch,     // the text does not begin with `before`: the field is left alone
  Rewritten,   // the new field is in `out`
  DoesNotFit,  // it begins with `before`, but its text would be pushed past the field's end
};

// The field `stored` (its bytes at full width) as `change` leaves it,
// written to `out`, which holds stored.size() bytes and does not overlap it.
// A longer `after` needs as many trailing blanks (0x20) as it adds: the
// text moves right into them, never losing a byte, or the record does not
// fit. A shorter one moves the text left and blanks fill the tail. Nothing
// is trimmed or skipped: the comparison is on the stored bytes from the
// first one. `out` is written only for Rewritten.
inline PrefixFit RewritePrefix(std::string_view stored, std::string_view before, std::string_view after, char* out) {
  if (before.empty() || !stored.starts_with(before)) return PrefixFit::NoMatch;
  const size_t width = stored.size();
  const std::string_view rest = stored.substr(before.size());
  if (after.size() > before.size()) {
    const size_t grow = after.size() - before.size();
    if (rest.size() < grow || rest.find_first_not_of(' ', rest.size() - grow) != std::string_view::npos)
      return PrefixFit::DoesNotFit;
    std::memcpy(out, after.data(), after.size());
    std::memcpy(out + after.size(), rest.data(), width - after.size());
  } else {
    std::memcpy(out, after.data(), after.size());
    std::memcpy(out + after.size(), rest.data(), rest.size());
    std::memset(out + after.size() + rest.size(), ' ', before.size() - after.size());
  }
  return PrefixFit::Rewritten;
}

inline PrefixFit RewritePrefix(std::string_view stored, const PrefixChange& change, char* out) {
  return RewritePrefix(stored, change.before, change.after, out);
}

// The blanks (0x20) that end `stored`: the room a longer prefix has.
inline size_t TrailingBlanks(std::string_view stored) {
  const size_t last = stored.find_last_not_of(' ');
  return last == std::string_view::npos ? stored.size() : stored.size() - last - 1;
}

}  // namespace dbf
