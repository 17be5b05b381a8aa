/*
 * Checks how the command line becomes either a set of options or one French sentence that explains
 * the refusal. The accepted lines cover a run, an undo, a listing, help and version, with the
 * table names kept in two forms, one to show and one to open. The refused lines sit in a single
 * table of cases, which compares whole messages, so changing a word of a message means changing
 * its row here.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

namespace {

TEST(Options, ARunTakesTheFieldAndPrefixesOfAnyLength) {
  // A value may follow its option after = or as the next argument, and both forms are mixed here.
  // After -- an argument is a table even if it begins with dashes, so --B.DBF is the second table
  // and not an unknown option. The two prefixes differ in length, four characters against six.
  const auto options = cli::ParseOptions({"--champ=T\xC3\x89L", "--avant", "(0)4", "--apres", "+33 4.", "--simulation",
                                          "--details", "A.DBF", "--", "--B.DBF"});
  ASSERT_TRUE(options.has_value()) << options.error().message;
  EXPECT_EQ(options->command, cli::Command::Run);
  EXPECT_EQ(options->fieldShown, "T\xC3\x89L");
  // The field's name is still the UTF-8 that was typed, with É as C3 89: parsing does not turn it
  // into the single header byte C9.
  EXPECT_EQ(options->fieldName, "T\xC3\x89L");
  EXPECT_EQ(options->before, "(0)4");
  EXPECT_EQ(options->after, "+33 4.");
  EXPECT_TRUE(options->simulate);
  EXPECT_TRUE(options->details);
  ASSERT_EQ(options->tables.size(), 2u);
  EXPECT_EQ(options->tables[0].shown, "A.DBF");
  EXPECT_EQ(options->tables[1].path, std::filesystem::path("--B.DBF"));
}

TEST(Options, ATableNameCannotDriveTheTerminal) {
  // The name holds an escape sequence that sets a terminal's window title, ended by the bell
  // character. The shown form has ? for both controls, while the path keeps the raw bytes, without
  // which the file could not be found.
  const auto options = cli::ParseOptions({"--champ", "TEL", "--avant", "0", "--apres", "7", "\x1B]0;x\a.dbf"});
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->tables[0].shown, "?]0;x?.dbf");
  EXPECT_EQ(options->tables[0].path, std::filesystem::path("\x1B]0;x\a.dbf"));
}

TEST(Options, HelpAndVersionNeedNothingElse) {
  // Help wins even after a table has been named, and none of these lines needs --champ, --avant or
  // --apres.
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
  // One refused command line: the name tells which row failed, and the message is the whole text
  // expected, not a part of it.
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* message;
  };
  // A refused prefix is reported by its first bad character, not by its whole value: 0A gives « A
  // », and an en dash between 0 and 4 is quoted whole with its size of 3 bytes. Where two rules
  // are broken the rows also fix which one speaks: --liste-champs with --annuler gets the sentence
  // of --annuler. The literal is split after \x93 because the digit 4 would otherwise be read as
  // part of the hexadecimal escape.
  const std::vector<Case> cases = {
      {"nothing at all", {}, "rien à faire"},
      {"no --champ", {"--avant", "0", "--apres", "7", "T.DBF"}, "il manque l'option --champ"},
      {"no --avant", {"--champ", "TEL", "--apres", "7", "T.DBF"}, "il manque l'option --avant"},
      {"no --apres", {"--champ", "TEL", "--avant", "0", "T.DBF"}, "il manque l'option --apres"},
      {"an empty --champ",
       {"--champ", "", "--avant", "0", "--apres", "7", "T.DBF"},
       "le nom du champ (--champ) est vide"},
      {"a letter in --avant",
       {"--champ", "TEL", "--avant", "0A", "--apres", "7", "T.DBF"},
       "--avant attend des chiffres, l'espace et + . - ( ), pas « A »"},
      {"a multi-byte UTF-8 character in --apres",
       {"--champ", "TEL", "--avant", "0", "--apres",
        "0\xE2\x80\x93"
        "4",
        "T.DBF"},
       "--apres attend des chiffres, l'espace et + . - ( ), pas « \xE2\x80\x93 » : c'est un caractère de 3 octets en "
       "UTF-8, qu'un préfixe ne peut pas tenir"},
      {"a Latin-1 letter",
       {"--champ", "TEL", "--avant", "\xC3\xA9", "--apres", "7", "T.DBF"},
       "--avant attend des chiffres, l'espace et + . - ( ), pas « \xC3\xA9 » : c'est un caractère de 2 octets en "
       "UTF-8, qu'un préfixe ne peut pas tenir"},
      {"an empty --apres",
       {"--champ", "TEL", "--avant", "0", "--apres", "", "T.DBF"},
       "--apres attend au moins un caractère : des chiffres, l'espace et + . - ( )"},
      {"--details without --simulation",
       {"--champ", "TEL", "--avant", "0", "--apres", "7", "--details", "T.DBF"},
       "--details ne va qu'avec --simulation : il montre ce qu'une transformation changerait"},
      {"an unknown option", {"--champs", "TEL", "--avant", "0", "--apres", "7", "T.DBF"}, "option inconnue : --champs"},
      {"no table", {"--champ", "TEL", "--avant", "0", "--apres", "7"}, "aucune table n'est nommée"},
      {"an option without its value", {"T.DBF", "--champ"}, "il manque la valeur de l'option --champ"},
      {"--champ twice",
       {"--champ", "TEL", "--champ", "NOM", "--avant", "0", "--apres", "7", "T.DBF"},
       "l'option --champ est donnée deux fois"},
      {"a listing with run options",
       {"--liste-champs", "--champ", "TEL", "T.DBF"},
       "--liste-champs ne se combine pas avec --champ, --avant, --apres, --simulation ni --details"},
      {"a listing of two tables",
       {"--liste-champs", "A.DBF", "B.DBF"},
       "--liste-champs attend une table, et une seule"},
      {"a listing of no table", {"--liste-champs"}, "--liste-champs attend une table, et une seule"},
      {"an undo of no table", {"--annuler"}, "--annuler attend au moins une table"},
      {"an undo with --simulation",
       {"--annuler", "--simulation", "A.DBF"},
       "--annuler ne se combine pas avec --liste-champs, --champ, --avant, --apres, --simulation ni --details"},
      {"an undo with a field",
       {"--annuler", "--champ", "TEL", "A.DBF"},
       "--annuler ne se combine pas avec --liste-champs, --champ, --avant, --apres, --simulation ni --details"},
      {"an undo and a listing",
       {"--liste-champs", "--annuler", "A.DBF"},
       "--annuler ne se combine pas avec --liste-champs, --champ, --avant, --apres, --simulation ni --details"},
  };
  for (const Case& c : cases) {
    const auto options = cli::ParseOptions(c.arguments);
    // A line accepted by mistake has no error to read, so the test stops here and the later rows
    // are not run; a wrong message lets the loop go on.
    ASSERT_FALSE(options.has_value()) << c.name;
    EXPECT_EQ(options.error().message, c.message) << c.name;
  }
}

}  // namespace
