#include "cli/details.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using dbf::PrefixFit;

// What --details shows of the same three records, piped and on terminals
// of two widths.
std::string Shown(std::optional<size_t> columns) {
  std::ostringstream out;
  cli::DetailLines lines(out, "T.DBF", {"4", "014"}, columns);
  lines.Start(1200);
  lines.Record(7, "45678901  ", "0145678901", PrefixFit::Rewritten);
  lines.Record(12, "4567890123", "", PrefixFit::DoesNotFit);
  lines.Record(1200, "4\xE9\x1B       ", "014\xE9\x1B     ", PrefixFit::Rewritten);
  return out.str();
}

TEST(Details, PlainLinesWhenPipedColumnsInTheTerminalsWidth) {
  EXPECT_EQ(Shown(std::nullopt),
            "T.DBF n° 7 : « 45678901 » → « 0145678901 »\n"
            "T.DBF n° 12 : « 4567890123 » ne tient pas : il faudrait 2 blancs en fin de champ, il y en a 0\n"
            "T.DBF n° 1200 : « 4é? » → « 014é? »\n");
  EXPECT_EQ(Shown(80),
            "T.DBF : « 4 » devient « 014 »\n"
            "  n°    avant       après\n"
            "     7  45678901    0145678901\n"
            "    12  4567890123  ne tient pas : il faudrait 2 blancs en fin de champ, il y e…\n"
            "  1200  4é?         014é?\n");
  // Too narrow for the field: both texts are cut, and so is the reason.
  EXPECT_EQ(Shown(24),
            "T.DBF : « 4 » devient « 014 »\n"
            "  n°    avant    après\n"
            "     7  456789…  014567…\n"
            "    12  456789…  ne tie…\n"
            "  1200  4é?      014é?\n");
}

}  // namespace
