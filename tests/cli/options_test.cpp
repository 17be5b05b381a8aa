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

TEST(Options, AnUndoNamesTablesAndNothingElse) {
  const auto undo = cli::ParseOptions({"--annuler", "A.DBF", "B.DBF"});
  ASSERT_TRUE(undo) << undo.error().message;
  EXPECT_EQ(undo->command, cli::Command::Undo);
  ASSERT_EQ(undo->tables.size(), 2u);
  EXPECT_EQ(undo->tables[1].shown, "B.DBF");
}

// Every way of getting the command line wrong, each with the sentence that
// says why: a row that fails for another reason than its own fails here.
TEST(Options, EachUsageErrorSaysItsOwnReason) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"nothing at all", {}, "rien à faire"},
      {"no --champ", {"--avant", "0", "--apres", "7", "T.DBF"}, "il manque l'option --champ"},
      {"no --avant", {"--champ", "TEL", "--apres", "7", "T.DBF"}, "il manque l'option --avant"},
      {"no --apres", {"--champ", "TEL", "--avant", "0", "T.DBF"}, "il manque l'option --apres"},
      {"an empty --champ", {"--champ", "", "--avant", "0", "--apres", "7", "T.DBF"},
       "le nom du champ (--champ) est vide"},
      {"a two-character --avant", {"--champ", "TEL", "--avant", "01", "--apres", "7", "T.DBF"},
       "--avant attend un seul caractère, pas « 01 »"},
      {"an empty --apres", {"--champ", "TEL", "--avant", "0", "--apres", "", "T.DBF"},
       "--apres attend un seul caractère, pas «  »"},
      {"an unknown option", {"--champs", "TEL", "--avant", "0", "--apres", "7", "T.DBF"},
       "option inconnue : --champs"},
      {"no table", {"--champ", "TEL", "--avant", "0", "--apres", "7"}, "aucune table n'est nommée"},
      {"an option without its value", {"T.DBF", "--champ"}, "il manque la valeur de l'option --champ"},
      {"--champ twice", {"--champ", "TEL", "--champ", "NOM", "--avant", "0", "--apres", "7", "T.DBF"},
       "l'option --champ est donnée deux fois"},
      {"a listing with run options", {"--liste-champs", "--champ", "TEL", "T.DBF"},
       "--liste-champs ne se combine pas avec --champ, --avant, --apres ni --simulation"},
      {"a listing of two tables", {"--liste-champs", "A.DBF", "B.DBF"},
       "--liste-champs attend une table, et une seule"},
      {"a listing of no table", {"--liste-champs"}, "--liste-champs attend une table, et une seule"},
      {"an undo of no table", {"--annuler"}, "--annuler attend au moins une table"},
      {"an undo with --simulation", {"--annuler", "--simulation", "A.DBF"},
       "--annuler ne se combine pas avec --liste-champs, --champ, --avant, --apres ni --simulation"},
      {"an undo with a field", {"--annuler", "--champ", "TEL", "A.DBF"},
       "--annuler ne se combine pas avec --liste-champs, --champ, --avant, --apres ni --simulation"},
      {"an undo and a listing", {"--liste-champs", "--annuler", "A.DBF"},
       "--annuler ne se combine pas avec --liste-champs, --champ, --avant, --apres ni --simulation"},
  };
  for (const Case& c : cases) {
    const auto options = cli::ParseOptions(c.arguments);
    ASSERT_FALSE(options.has_value()) << c.name;
    EXPECT_EQ(options.error().message, c.message) << c.name;
  }
}

}  // namespace
