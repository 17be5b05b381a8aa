#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// UTF-8, read and written by hand: the engine is standard C++ and its
// callers on every platform share these.
namespace dbf {

// Appends `codePoint` to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

// The code point that starts at `text[pos]`, advancing `pos` past it;
// nothing for a malformed, overlong or surrogate sequence.
std::optional<char32_t> NextCodePoint(std::string_view text, size_t& pos);

// Whether the lead byte at text[pos] starts a sequence that the end of the
// text cuts short: a header keeps 11 bytes of a longer name, and a writer
// may cut it inside a character.
bool CutAtTheEnd(std::string_view text, size_t pos);

// Valid UTF-8, but for a character that the end of the text cuts short.
bool ValidUtf8(std::string_view text);

// Whether every byte of `text` forms well-formed UTF-8.
bool StrictlyValidUtf8(std::string_view text);

}  // namespace dbf
