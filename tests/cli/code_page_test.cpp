/*
 * Checks the passage between the bytes of a table header, read as code page 1252, and the UTF-8
 * that goes to the terminal. One direction turns header bytes or whole messages into text, with ?
 * in place of control characters; the other turns a name typed as shown back into header bytes.
 * The round trip feeds the result of the first direction to the second.
 */
#include "cli/code_page.h"

#include <gtest/gtest.h>

namespace {

struct CodePageCase {
  const char* name;
  std::string header;   // bytes as a table header holds them
  std::string display;  // what the terminal is sent
};

TEST(CodePage, HeaderBytesAreShownAsUtf8) {
  const CodePageCase cases[] = {
      {"ASCII stays as it is", "TEL_2", "TEL_2"},
      {"Latin-1 letters", "PR\xC9NOM", "PR\xC3\x89NOM"},
      {"code page 1252 extras", "\x80\x9C", "\xE2\x82\xAC\xC5\x93"},
      {"undefined bytes become ?", std::string("A\x81\x8D\x8F\x90\x9D", 6), "A?????"},
      {"control bytes cannot reach the terminal", std::string("\x1B[2J\x7F", 5), "?[2J?"},
  };
  for (const CodePageCase& c : cases) {
    EXPECT_EQ(cli::DisplayText(c.header), c.display) << c.name;
    // The length counts characters, one for each header byte, not UTF-8 bytes: \x80\x9C is shown
    // in five bytes but has length 2.
    EXPECT_EQ(cli::DisplayLength(cli::DisplayText(c.header)), c.header.size()) << c.name;
  }
}

TEST(CodePage, MessagesKeepTheirUtf8AndShowHeaderBytesInIt) {
  EXPECT_EQ(cli::DisplayMessage("Pas de champ \xC2\xAB PR\xC9NOM \xC2\xBB."),
            "Pas de champ \xC2\xAB PR\xC3\x89NOM \xC2\xBB.");
  // In a message the tab stays, while the newline becomes ? like the escape.
  EXPECT_EQ(cli::DisplayMessage("\x1B[31m\trouge\n"), "?[31m\trouge?");
}

TEST(CodePage, NoControlWrittenInUtf8ReachesTheTerminal) {
  const CodePageCase cases[] = {
      {"C1 CSI (U+009B) as UTF-8",
       "a\xC2\x9B"
       "31mb",
       "a?31mb"},
      {"first and last C1 controls", "\xC2\x80|\xC2\x9F", "?|?"},
      {"DEL",
       "a\x7F"
       "b",
       "a?b"},
      {"right-to-left override U+202E", "x\xE2\x80\xAEgpj.exe", "x?gpj.exe"},
      {"embedding U+202A and pop U+202C",
       "\xE2\x80\xAA"
       "a\xE2\x80\xAC",
       "?a?"},
      {"isolates U+2066 to U+2069", "\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "????"},
      // Their neighbours are text: NBSP, the en dash, U+202F, U+2065 (unassigned but no control).
      {"neighbours stay", "\xC2\xA0\xE2\x80\x93\xE2\x80\xAF\xE2\x81\xA5",
       "\xC2\xA0\xE2\x80\x93\xE2\x80\xAF\xE2\x81\xA5"},
  };
  for (const CodePageCase& c : cases) EXPECT_EQ(cli::DisplayMessage(c.header), c.display) << c.name;
}

TEST(CodePage, NamesTypedAsShownBecomeTheHeaderBytes) {
  // The last name holds C3 and 89 as two separate header bytes, so it is shown as two characters
  // and must come back as the same two bytes. Undefined bytes are left out: they all show as ?,
  // which cannot tell them apart.
  for (const std::string header : {"TEL", "PR\xC9NOM", "\x80\x8A\x9F\xFF", "PR\xC3\x89NOM"}) {
    EXPECT_EQ(cli::HeaderBytes(cli::DisplayText(header)), header);
  }
}

TEST(CodePage, TextsOutsideTheCodePageAreKeptAsTyped) {
  const std::string cases[] = {
      "\xE4\xB8\xAD",  // a character that code page 1252 lacks
      "PR\xC9NOM",     // raw bytes, not UTF-8
      "\xC3",          // cut short
      "\xC0\xAF",      // overlong
      "\xED\xA0\x80",  // a surrogate
  };
  for (const std::string& text : cases) EXPECT_EQ(cli::HeaderBytes(text), text);
}

}  // namespace
