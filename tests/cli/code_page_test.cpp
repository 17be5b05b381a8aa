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
    EXPECT_EQ(cli::DisplayLength(cli::DisplayText(c.header)), c.header.size()) << c.name;
  }
}

TEST(CodePage, MessagesKeepTheirUtf8AndShowHeaderBytesInIt) {
  EXPECT_EQ(cli::DisplayMessage("Pas de champ \xC2\xAB PR\xC9NOM \xC2\xBB."),
            "Pas de champ \xC2\xAB PR\xC3\x89NOM \xC2\xBB.");
  EXPECT_EQ(cli::DisplayMessage("\x1B[31m\trouge\n"), "?[31m\trouge?");
}

TEST(CodePage, NamesTypedAsShownBecomeTheHeaderBytes) {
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
