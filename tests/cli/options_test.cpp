#include "cli/options.h"

#include <gtest/gtest.h>

namespace {

TEST(Options, ARunTakesTheFieldAndDigitsAsHeaderBytes) {
  const auto options = cli::ParseOptions({"--champ=T\xC3\x89L", "--avant", "\xC3\xA9", "--apres",
                                          "7", "--simulation", "A.DBF", "--", "--B.DBF"});
  ASSERT_TRUE(options.has_value()) << options.error().message;
  EXPECT_EQ(options->command, cli::Command::Run);
  EXPECT_EQ(options->fieldShown, "T\xC3\x89L");
  EXPECT_EQ(options->fieldName, "T\xC3\x89L");
  EXPECT_EQ(options->before, "\xE9");
  EXPECT_EQ(options->after, "7");
  EXPECT_TRUE(options->simulate);
  ASSERT_EQ(options->tables.size(), 2u);
  EXPECT_EQ(options->tables[0].shown, "A.DBF");
  EXPECT_EQ(options->tables[1].path, std::filesystem::path("--B.DBF"));
}

TEST(Options, ATableNameCannotDriveTheTerminal) {
  const auto options =
      cli::ParseOptions({"--champ", "TEL", "--avant", "0", "--apres", "7", "\x1B]0;x\a.dbf"});
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->tables[0].shown, "?]0;x?.dbf");
  EXPECT_EQ(options->tables[0].path, std::filesystem::path("\x1B]0;x\a.dbf"));
}

TEST(Options, HelpAndVersionNeedNothingElse) {
  EXPECT_EQ(cli::ParseOptions({"A.DBF", "--help"})->command, cli::Command::Help);
  EXPECT_EQ(cli::ParseOptions({"--version"})->command, cli::Command::Version);
  EXPECT_EQ(cli::ParseOptions({"--liste-champs", "A.DBF"})->command, cli::Command::ListFields);
}

}  // namespace
