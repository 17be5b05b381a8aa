#pragma once

#include <cstdint>
#include <optional>

// The single-byte code pages in which tables hold their names and text:
// the Windows pages 1250 to 1254 and the DOS pages 437, 850, 852, 865 and
// 866. The one table of each page in the program.
namespace dbf {

inline constexpr int kUtf8CodePage = 65001;
inline constexpr int kDefaultCodePage = 1252;

// Whether `codePage` is one of the single-byte pages read here.
bool IsKnownCodePage(int codePage);

// The character that `byte` stands for in `codePage` (an unknown page reads
// as 1252); ASCII below 0x80; 0 where the page leaves the byte undefined.
char32_t CodePointOf(uint8_t byte, int codePage);

// The byte of `codePage` that stands for `codePoint`, if the page has it.
std::optional<uint8_t> ByteOf(char32_t codePoint, int codePage);

}  // namespace dbf
