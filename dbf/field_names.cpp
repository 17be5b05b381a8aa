/*
 * Finds the code page of a table's field names and turns their bytes into printable UTF-8.
 * DecodeFieldNames drives the work: CpgTextBeside reads the .cpg file, CodePageOfCpgText
 * interprets it, NameCodePage weighs it against the names themselves and the language driver byte,
 * and DecodeName converts each name through the one page chosen. Zero stands for an unknown page
 * all along, and makes the choice pass to the next source.
 */
#include "dbf/field_names.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include "dbf/ascii_case.h"
#include "dbf/sibling_files.h"
#include "dbf/utf8.h"

namespace dbf {
namespace {

// Refuses the C0 controls, DEL and the C1 range 0x80 to 0x9F, which some terminals also obey.
bool Printable(char32_t codePoint) {
  return codePoint >= 0x20 && codePoint != 0x7F && !(codePoint >= 0x80 && codePoint < 0xA0);
}

bool HasNonAscii(std::string_view text) {
  return std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace

int CodePageOfLanguageDriver(uint8_t driver) {
  // The language driver identifiers of dBASE and FoxPro, by the page each
  // stands for.
  struct Driver {
    uint8_t id;
    // Room for pages up to 32767 only; a larger number would need a wider type.
    int16_t codePage;
  };
  static constexpr Driver kDrivers[] = {
      {0x01, 437}, {0x02, 850}, {0x03, 1252}, {0x08, 865},  {0x09, 437},  {0x0A, 850},  {0x0B, 437},  {0x0D, 437},
      {0x0E, 850}, {0x0F, 437}, {0x10, 850},  {0x11, 437},  {0x12, 850},  {0x14, 850},  {0x15, 437},  {0x16, 850},
      {0x17, 865}, {0x18, 437}, {0x19, 437},  {0x1A, 850},  {0x1B, 437},  {0x1D, 850},  {0x1F, 852},  {0x22, 852},
      {0x23, 852}, {0x25, 850}, {0x26, 866},  {0x37, 850},  {0x40, 852},  {0x57, 1252}, {0x58, 1252}, {0x59, 1252},
      {0x64, 852}, {0x65, 866}, {0x66, 865},  {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254}, {0xCB, 1253},
  };
  for (const Driver& d : kDrivers)
    if (d.id == driver) return d.codePage;
  return 0;
}

int CodePageOfCpgText(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark
  std::string upper = AsciiUpper(text);
  // Separators go first, so that one spelling is left to compare: "ANSI 1251" becomes ANSI1251,
  // then 1251 once its prefix is dropped.
  std::erase_if(upper, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '-' || c == '_'; });
  if (upper == "UTF8" || upper == "65001") return kUtf8CodePage;
  // Latin-1 differs from 1252 only in the control range, which shows as '?'
  // either way.
  if (upper == "ISO88591" || upper == "LATIN1" || upper == "88591") return 1252;
  for (std::string_view prefix : {"ANSI", "OEM", "CP", "WINDOWS", "IBM"})
    if (upper.starts_with(prefix)) {
      upper.erase(0, prefix.size());
      break;
    }
  // At most five digits get through, which keeps std::stoi below from throwing on an empty,
  // non-numeric or overflowing text.
  if (upper.empty() || !std::ranges::all_of(upper, [](char c) { return c >= '0' && c <= '9'; }) || upper.size() > 5)
    return 0;
  const int codePage = std::stoi(upper);
  return IsKnownCodePage(codePage) ? codePage : 0;
}

int NameCodePage(const std::vector<FieldInfo>& fields, uint8_t languageDriver, int cpgCodePage) {
  if (cpgCodePage != 0) return cpgCodePage;
  // Names in plain ASCII are valid UTF-8 too but prove nothing, so at least one byte above 0x7F is
  // required. A single name that is not valid UTF-8 leaves the choice to the language driver.
  const bool anyNonAscii = std::ranges::any_of(fields, [](const FieldInfo& f) { return HasNonAscii(f.name); });
  if (anyNonAscii && std::ranges::all_of(fields, [](const FieldInfo& f) { return ValidUtf8(f.name); }))
    return kUtf8CodePage;
  if (const int driven = CodePageOfLanguageDriver(languageDriver); driven != 0) return driven;
  return kDefaultCodePage;
}

std::string DecodeName(std::string_view bytes, int codePage) {
  std::string out;
  out.reserve(bytes.size());
  if (codePage == kUtf8CodePage && ValidUtf8(bytes)) {
    // The loop has no step of its own: NextCodePoint moves pos.
    for (size_t pos = 0; pos < bytes.size();) {
      const std::optional<char32_t> codePoint = NextCodePoint(bytes, pos);
      if (!codePoint) {  // the cut character
        out += '?';
        break;
      }
      AppendUtf8(out, Printable(*codePoint) ? *codePoint : U'?');
    }
    return out;
  }
  for (char byte : bytes) {
    const char32_t codePoint = CodePointOf(static_cast<uint8_t>(byte), codePage);
    // A code point of 0 marks a byte without a character in the page. One byte may become several:
    // 0xE9 read through 1252 gives the two bytes of é.
    AppendUtf8(out, codePoint != 0 && Printable(codePoint) ? codePoint : U'?');
  }
  return out;
}

std::string CpgTextBeside(const std::filesystem::path& table) {
  const std::optional<std::filesystem::path> cpg = SiblingFile(table, {".cpg"});
  if (!cpg) return {};
  std::ifstream in(*cpg, std::ios::binary);
  std::string text(64, '\0');  // a code page's name; anything longer is no such file
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer ends the read early, so the count decides the length; without
  // this, trailing NULs would make the name unreadable to CodePageOfCpgText.
  text.resize(static_cast<size_t>(std::max<std::streamsize>(0, in.gcount())));
  return text;
}

void DecodeFieldNames(std::vector<FieldInfo>& fields, uint8_t languageDriver, const std::filesystem::path& table) {
  const int codePage = NameCodePage(fields, languageDriver, CodePageOfCpgText(CpgTextBeside(table)));
  // Only shown is set; name keeps the header's bytes, which ChooseField also compares.
  for (FieldInfo& field : fields) field.shown = DecodeName(field.name, codePage);
}

}  // namespace dbf
