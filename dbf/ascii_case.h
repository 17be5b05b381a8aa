#pragma once

#include <algorithm>
#include <string>
#include <string_view>

// Case folding of ASCII letters only: field names, file extensions and
// code page names compare this way whatever the locale.
namespace dbf {

inline char AsciiLowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline char AsciiUpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string AsciiLower(std::string text) {
  std::ranges::transform(text, text.begin(), AsciiLowerChar);
  return text;
}

inline std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), AsciiUpperChar);
  return out;
}

inline bool AsciiEqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::ranges::equal(a, b, [](char x, char y) { return AsciiLowerChar(x) == AsciiLowerChar(y); });
}

}  // namespace dbf
