// The rewrite of one field by a prefix of any length, as plain cases.
#include "dbf/prefix_rewrite.h"

#include <gtest/gtest.h>

namespace {

using dbf::PrefixFit;

// A longer prefix fits only if the trailing blanks cover its growth. Going from "4" to "014" needs
// two more bytes: "45678901  " has two blanks and becomes "0145678901", while "456789012 " has one
// and does not fit. A shorter prefix frees bytes that are filled with blanks, so the width stays
// the same in both directions.
TEST(PrefixRewrite, EachKindOfRenumberingOnOneField) {
  struct Case {
    const char* name;
    std::string stored;  // the field's bytes at full width
    std::string before, after;
    PrefixFit fit;
    std::string expected;  // for Rewritten only
  } cases[] = {
      {"one digit for one digit", "0145678912", "0", "7", PrefixFit::Rewritten, "7145678912"},
      {"equal lengths change only the prefix's bytes", "0474123456", "0474", "0475", PrefixFit::Rewritten,
       "0475123456"},
      {"06 becomes 07 and nothing after it moves", "06 12 34  ", "06", "07", PrefixFit::Rewritten, "07 12 34  "},
      {"a longer prefix moves the text into the trailing blanks", "45678901  ", "4", "014", PrefixFit::Rewritten,
       "0145678901"},
      {"a longer prefix keeps the blanks it does not need", "4567      ", "4", "014", PrefixFit::Rewritten,
       "014567    "},
      {"a text without the blanks a longer prefix needs does not fit", "456789012 ", "4", "014", PrefixFit::DoesNotFit,
       ""},
      {"a blank inside the text is no room", "4 5678901x", "4", "014", PrefixFit::DoesNotFit, ""},
      {"a NUL byte at the end is no blank", std::string("45678901\0\0", 10), "4", "014", PrefixFit::DoesNotFit, ""},
      {"a shorter prefix moves the text left and blanks fill the tail", "0145678901", "014", "4", PrefixFit::Rewritten,
       "45678901  "},
      {"the prefix alone, shortened", "0474", "0474", "5", PrefixFit::Rewritten, "5   "},
      {"the prefix alone cannot grow", "0474", "0474", "04745", PrefixFit::DoesNotFit, ""},
      {"an old prefix longer than the field never matches", "047", "0474", "0", PrefixFit::NoMatch, ""},
      {"a leading blank is not skipped", " 0474123  ", "0474", "0475", PrefixFit::NoMatch, ""},
      {"a text that only begins like the prefix", "0471234567", "0474", "0475", PrefixFit::NoMatch, ""},
      {"an all-blank field", "          ", "0", "014", PrefixFit::NoMatch, ""},
      {"the same prefix writes the same bytes", "0474123456", "0474", "0474", PrefixFit::Rewritten, "0474123456"},
      {"prefixes of telephone characters", "(0)1 23   ", "(0)1", "+33 1", PrefixFit::Rewritten, "+33 1 23  "},
      {"width 1, one for one", "4", "4", "5", PrefixFit::Rewritten, "5"},
      {"width 1, a longer prefix never fits", "4", "4", "01", PrefixFit::DoesNotFit, ""},
      {"width 1, a longer old prefix never matches", "0", "06", "7", PrefixFit::NoMatch, ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer has exactly the field's width and starts as '#', a character no case stores or
    // expects, so any byte written shows.
    std::string out(c.stored.size(), '#');
    EXPECT_EQ(dbf::RewritePrefix(c.stored, c.before, c.after, out.data()), c.fit);
    // For NoMatch and DoesNotFit the '#' must all still be there: a caller may rely on its buffer
    // being untouched unless the answer is Rewritten.
    EXPECT_EQ(out, c.fit == PrefixFit::Rewritten ? c.expected : std::string(c.stored.size(), '#'))
        << "out is written for a rewrite only";
  }
}

TEST(PrefixRewrite, TrailingBlanksAreTheRoomALongerPrefixHas) {
  EXPECT_EQ(dbf::TrailingBlanks("0145   "), 3u);
  EXPECT_EQ(dbf::TrailingBlanks("0145"), 0u);
  // With nothing but blanks the count is the whole width, so the search must end at the start of
  // the text.
  EXPECT_EQ(dbf::TrailingBlanks("   "), 3u);
  // The length is given so that the NUL belongs to the view. Built from the literal alone, the
  // view would end before the NUL and the answer would be 1. A NUL in last place ends the run of
  // blanks at once.
  EXPECT_EQ(dbf::TrailingBlanks(std::string_view("01 \0", 4)), 0u);
}

}  // namespace
