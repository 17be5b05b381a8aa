// Names shown as a person reads them: the code page a table says it is in
// (a .cpg beside it, valid UTF-8, the language driver byte), then 1252.
#include <gtest/gtest.h>

#include <optional>

#include "dbf/field_names.h"
#include "dbf/table.h"
#include "tests/dbf/fixtures.h"
#include "tests/support/scratch_dir.h"

namespace {

// One table header and what surrounds it. The name is given as raw bytes because the same bytes
// read differently under another driver byte or .cpg text.
struct NameCase {
  const char* name;
  std::string bytes;       // the header's name
  uint8_t languageDriver;  // byte 29
  const char* cpgFile;     // beside the table, or none
  std::string cpg;         // its text
  std::string shown;       // UTF-8
};

// ТЕЛ: in UTF-8, in 1251, in 866.
const std::string kTelUtf8 = "\xD0\xA2\xD0\x95\xD0\x9B";

TEST(FieldNamesTest, EachNameIsShownInTheCodePageTheTableGivesAndFoundByThatText) {
  // The rows pit the sources against each other. With driver 0x57, a .cpg saying 1251 wins and D2
  // C5 CB reads as ТЕЛ; with the same driver and no .cpg, valid UTF-8 wins. A name cut inside its
  // last character still counts as UTF-8, and the leftover byte shows as "?".
  const NameCase cases[] = {
      {"ASCII", "TEL", 0x00, nullptr, {}, "TEL"},
      {"1252 without a word of the table", "T\xC9L", 0x00, nullptr, {}, "TÉL"},
      {"UTF-8 without a word of the table", kTelUtf8, 0x00, nullptr, {}, "ТЕЛ"},
      {"UTF-8 under an ANSI language driver", kTelUtf8, 0x57, nullptr, {}, "ТЕЛ"},
      {"UTF-8 cut inside its last character", kTelUtf8 + "\xD0", 0x00, nullptr, {}, "ТЕЛ?"},
      {"1251 by its language driver", "\xD2\xC5\xCB", 0xC9, nullptr, {}, "ТЕЛ"},
      {"866 by its language driver", "\x92\x85\x8B", 0x26, nullptr, {}, "ТЕЛ"},
      {"850 by its language driver", "T\x90L", 0x02, nullptr, {}, "TÉL"},
      {".cpg UTF-8 beside", kTelUtf8, 0x00, "t.cpg", "UTF-8", "ТЕЛ"},
      {".cpg 1251 beside, over the driver", "\xD2\xC5\xCB", 0x57, "t.cpg", "1251\r\n", "ТЕЛ"},
      {".cpg of another case and a byte-order mark", "\xD2\xC5\xCB", 0x00, "T.CPG",
       "\xEF\xBB\xBF"
       "ANSI 1251",
       "ТЕЛ"},
      {".cpg not understood: the bytes decide", kTelUtf8, 0x00, "t.cpg", "EBCDIC", "ТЕЛ"},
      {"driver of a page not read here: 1252", "T\xC9L", 0x7B, nullptr, {}, "TÉL"},
      {"a 1252 byte left undefined", "T\x81L", 0x00, nullptr, {}, "T?L"},
  };
  test_support::ScratchDir dir;
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is emptied for each case, since a .cpg left by an earlier one would decide the
    // code page of the next table.
    std::filesystem::remove_all(dir.Path());
    std::filesystem::create_directories(dir.Path());
    dbf_writer::TableDesign design;
    // The second, plain ASCII field shows that the chosen code page leaves such a name alone.
    design.fields = {{c.bytes, 'C', 10}, {"NOM", 'C', 5}};
    std::string bytes = dbf_writer::EncodeTable(design, {{{"0145", "A"}, false}});
    // The driver byte is patched into the encoded header, and must be there before the file is
    // written and opened.
    bytes[29] = static_cast<char>(c.languageDriver);
    const auto path = dir / "t.dbf";
    test_support::WriteBytes(path, bytes);
    if (c.cpgFile) test_support::WriteBytes(dir / c.cpgFile, c.cpg);

    dbf::Context context;
    // Automatic index opening is on by default and makes Open refuse the table, so it is turned
    // off first.
    context.SetAutoOpen(false);
    auto table = context.Open(path);
    ASSERT_TRUE(table) << table.error().message;
    EXPECT_EQ(table->Fields()[0].name, c.bytes);
    EXPECT_EQ(table->Fields()[0].shown, c.shown);
    EXPECT_EQ(table->Fields()[1].shown, "NOM");
    // Both spellings must lead to field 0, so a user can type the name as displayed while a caller
    // holding the raw bytes still finds it.
    EXPECT_EQ(table->FindField(c.shown), std::optional<size_t>(0)) << "the shown name is accepted back";
    EXPECT_EQ(table->FindField(c.bytes), std::optional<size_t>(0)) << "and so are the header's bytes";
  }
}

TEST(FieldNamesTest, CpgTextsAsWritersSpellThem) {
  const std::pair<const char*, int> cases[] = {
      {"UTF-8", 65001},    {"utf8\n", 65001},    {"65001", 65001},       {"1252", 1252},   {"CP1252", 1252},
      {"ANSI 1251", 1251}, {"ISO-8859-1", 1252}, {"windows-1250", 1250}, {"OEM 866", 866}, {"", 0},
      {"936", 0},  // a double-byte page that is not read here
      {"12345678", 0},
  };
  // A result of 0 means the text names no page that can be read, as for 936. Case, a line end and
  // prefixes such as "CP" or "OEM" do not matter, and ISO-8859-1 is read as 1252.
  for (const auto& [text, page] : cases) EXPECT_EQ(dbf::CodePageOfCpgText(text), page) << text;
}

}  // namespace
