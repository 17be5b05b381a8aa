#include "cli/code_page.h"

#include <cstdint>
#include <optional>

#include "dbf/code_pages.h"
#include "dbf/utf8.h"

namespace cli {

namespace {

constexpr char32_t kUndefined = 0;

// Characters that a terminal may take as orders rather than text: the C0
// controls, DEL, the C1 controls (U+009B is an 8-bit CSI), and the
// bidirectional embeddings, overrides and isolates, which reorder what
// follows them on the line (a name could then show another name).
bool IsControl(char32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || (codePoint >= 0x202A && codePoint <= 0x202E) ||
         (codePoint >= 0x2066 && codePoint <= 0x2069);
}

// What stands for a control on the terminal.
constexpr char kControlShown = '?';

char32_t CodePointOfByte(unsigned char byte) {
  const char32_t codePoint = dbf::CodePointOf(byte, 1252);
  return IsControl(codePoint) ? kUndefined : codePoint;
}

}  // namespace

std::string DisplayText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char byte : bytes) {
    const char32_t codePoint = CodePointOfByte(static_cast<unsigned char>(byte));
    if (codePoint == kUndefined) {
      out += kControlShown;
    } else {
      dbf::AppendUtf8(out, codePoint);
    }
  }
  return out;
}

std::string DisplayMessage(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    const std::optional<char32_t> codePoint = dbf::NextCodePoint(text, pos);
    if (codePoint && *codePoint == U'\t') {
      out += '\t';
    } else if (codePoint && IsControl(*codePoint)) {
      out += kControlShown;
    } else if (codePoint && *codePoint >= 0x80) {
      out.append(text.substr(start, pos - start));
    } else {
      pos = start + 1;
      out += DisplayText(text.substr(start, 1));
    }
  }
  return out;
}

std::string HeaderBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const std::optional<char32_t> codePoint = dbf::NextCodePoint(text, pos);
    if (!codePoint) return std::string(text);
    const std::optional<uint8_t> byte = dbf::ByteOf(*codePoint, 1252);
    if (!byte) return std::string(text);
    out += static_cast<char>(*byte);
  }
  return out;
}

size_t DisplayLength(std::string_view utf8) {
  size_t length = 0;
  for (char byte : utf8) {
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++length;
  }
  return length;
}

}  // namespace cli
