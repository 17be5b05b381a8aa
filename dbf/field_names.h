#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/code_pages.h"
#include "dbf/field_info.h"

// Field names as a person reads them. A header holds names as bytes in the
// code page of the program that wrote it; what the table says of itself
// tells which: a .cpg file beside it (GIS writers), names that are valid
// UTF-8, the language driver byte. Every face of the program shows names
// decoded here, so that a name shown is a name accepted back.
namespace dbf {

// The single-byte code page that a language driver byte names; 0 when the
// byte names none, or one this engine does not read (the Asian double-byte
// pages, the Macintosh ones).
int CodePageOfLanguageDriver(uint8_t driver);

// The code page that the text of a .cpg file names ("UTF-8", "1252",
// "ANSI 1251", "CP866", "ISO-8859-1"...); 0 when it is not understood.
int CodePageOfCpgText(std::string_view text);

// The code page in which the names are read: the .cpg's (`cpgCodePage`, 0
// for none), else UTF-8 when the names hold non-ASCII bytes that all form
// valid UTF-8, else the language driver's, else 1252.
int NameCodePage(const std::vector<FieldInfo>& fields, uint8_t languageDriver, int cpgCodePage);

// `bytes` as UTF-8 text read through `codePage`. Control characters, and
// bytes that the page leaves undefined, become '?': a header cannot drive
// a terminal. A name that is not valid UTF-8 under the UTF-8 page is read
// through 1252.
std::string DecodeName(std::string_view bytes, int codePage);

// The text of the .cpg file beside `table` (same base name, letters in any
// case); empty when there is none or it cannot be read.
std::string CpgTextBeside(const std::filesystem::path& table);

// Sets each field's shown name.
void DecodeFieldNames(std::vector<FieldInfo>& fields, uint8_t languageDriver, const std::filesystem::path& table);

}  // namespace dbf
