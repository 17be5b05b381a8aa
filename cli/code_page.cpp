#include "cli/code_page.h"

#include <array>
#include <cstdint>
#include <optional>

namespace cli {

namespace {

constexpr char32_t kUndefined = 0;

// Characters that a terminal may take as orders rather than text: the C0
// controls, DEL, the C1 controls (U+009B is an 8-bit CSI), and the
// bidirectional embeddings, overrides and isolates, which reorder what
// follows them on the line (a name could then show another name).
bool IsControl(char32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) ||
         (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069);
}

// What stands for a control on the terminal.
constexpr char kControlShown = '?';

// Code page 1252 differs from Latin-1 only in 0x80..0x9F.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC,     kUndefined, 0x201A, 0x0192, 0x201E, 0x2026,     0x2020, 0x2021,
    0x02C6,     0x2030,     0x0160, 0x2039, 0x0152, kUndefined, 0x017D, kUndefined,
    kUndefined, 0x2018,     0x2019, 0x201C, 0x201D, 0x2022,     0x2013, 0x2014,
    0x02DC,     0x2122,     0x0161, 0x203A, 0x0153, kUndefined, 0x017E, 0x0178,
};

char32_t CodePointOfByte(unsigned char byte) {
  const char32_t codePoint = byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
  return IsControl(codePoint) ? kUndefined : codePoint;
}

std::optional<unsigned char> ByteOfCodePoint(char32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
    return static_cast<unsigned char>(codePoint);
  }
  for (size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] != kUndefined && kHighControls[i] == codePoint) {
      return static_cast<unsigned char>(0x80 + i);
    }
  }
  return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// The code point that starts at `text[pos]`, advancing `pos` past it; nothing
// for a malformed, overlong or surrogate sequence.
std::optional<char32_t> NextCodePoint(std::string_view text, size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  size_t length = 0;
  char32_t codePoint = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, codePoint = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, codePoint = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, codePoint = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() - pos < length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return std::nullopt;
  }
  pos += length;
  return codePoint;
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
      AppendUtf8(out, codePoint);
    }
  }
  return out;
}

std::string DisplayMessage(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    const std::optional<char32_t> codePoint = NextCodePoint(text, pos);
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
    const std::optional<char32_t> codePoint = NextCodePoint(text, pos);
    if (!codePoint) return std::string(text);
    const std::optional<unsigned char> byte = ByteOfCodePoint(*codePoint);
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
