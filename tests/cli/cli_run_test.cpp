// korvane-cli as a user runs it: the real program on tables written by the
// fixture writer, its output and exit status, and the tables' bytes after.
#include <signal.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "cli_process.h"
#include "dbf/journal.h"
#include "korvane_version.h"
#include "dbf/table.h"
#include "table_files.h"
#include "tests/support/peer_table.h"

namespace {

using clitest::RunCli;
using dbf_writer::Record;
using test_support::ReadBytes;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

const std::vector<std::string> kZeroToSeven = {"--champ", "TEL", "--avant", "0", "--apres", "7"};

// The head is taken by value, so appending the table paths works on a copy and leaves kZeroToSeven
// as it is for the next test.
std::vector<std::string> Args(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Opens the table inside the test process. As long as the result lives, the program started by a
// test finds the table held by someone else; a successful open after a run shows that the program
// has let go of it.
dbf::Result<dbf::Table> OpenExclusive(const std::filesystem::path& path) {
  dbf::Context context = dbf::ProgramContext();
  return context.Open(path);
}

// Every test gets a fixture of its own and so a fresh scratch folder, which lets many of them
// reuse a name such as T.DBF.
class CliRun : public ::testing::Test {
 protected:
  std::filesystem::path Table(const std::string& name, const std::vector<Record>& records,
                              const dbf_writer::TableDesign& design = clitest::DirectoryDesign()) {
    const std::filesystem::path path = folder_ / name;
    clitest::WriteTable(path, design, records);
    return path;
  }

  test_support::ScratchDir folder_;
};

// The second record is marked deleted and still counts, hence 2 records. Only the N fields have a
// figure in the last column. The modification time is compared as well as the bytes, because
// rewriting the same bytes would otherwise go unnoticed.
TEST_F(CliRun, ListingShowsEveryFieldAndTheRecordCountAndWritesNothing) {
  dbf_writer::TableDesign design = clitest::DirectoryDesign();
  design.fields.push_back({"SOLDE", 'N', 12, 2});
  design.fields.push_back({"NOTES", 'M', 10, 0});
  const auto path = Table("ANNUAIRE.DBF", {{{"Dupont", "0145"}}, {{"Martin", "0146"}, true}}, design);
  const std::string before = ReadBytes(path);
  const timespec mtime = clitest::ModificationTime(path);

  const clitest::CliResult result = RunCli({"--liste-champs", path.string()});

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out,
            "Champ       Type  Longueur  Décimales\n"
            "NOM         C           20\n"
            "TEL         C           10\n"
            "CP          N            5          0\n"
            "SOLDE       N           12          2\n"
            "NOTES       M           10\n"
            "5 champs, 2 enregistrements\n");
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_TRUE(clitest::SameTime(clitest::ModificationTime(path), mtime));
}

// The header holds "PRÉNOM" in code page 1252; the listing shows it in
// UTF-8, and the same UTF-8 text names the field for a run.
TEST_F(CliRun, AFieldNameIsShownInUtf8AndFoundTypedAsShown) {
  // The escape \xC9 ends before the N, which is not a hexadecimal digit. A name continuing with a
  // letter from A to F would need the literal split in two.
  dbf_writer::TableDesign design;
  design.fields = {{"PR\xC9NOM", 'C', 10, 0}};
  const auto path = Table("T.DBF", {{{"0abc"}}}, design);

  const clitest::CliResult listing = RunCli({"--liste-champs", path.string()});
  EXPECT_THAT(listing.out, HasSubstr("\nPR\xC3\x89NOM      C           10\n"));

  // The name is typed with a small é (C3 A9) where the table has a capital É (C3 89). Folding case
  // for ASCII alone does not make them equal, so the table is refused with status 1, the status
  // for a table that failed, not 2 for a usage error.
  const clitest::CliResult run = RunCli({"--champ", "PR\xC3\xA9NOM", "--avant", "0", "--apres", "7", path.string()});
  EXPECT_EQ(run.exitCode, 1) << "case is ignored for ASCII letters only";
  EXPECT_THAT(run.err, HasSubstr("\xC2\xAB PR\xC3\xA9NOM \xC2\xBB")) << "the name comes back in UTF-8";
  const clitest::CliResult exact = RunCli({"--champ", "PR\xC3\x89NOM", "--avant", "0", "--apres", "7", path.string()});
  EXPECT_EQ(exact.exitCode, 0) << exact.err;
  EXPECT_EQ(test_support::ReadFieldWithShapelib(path, 0).at(0).field, "7abc      ");
}

// Names in other code pages: the listing shows each as the table says it
// is written, and the name as shown is accepted back by --champ.
TEST_F(CliRun, EveryNameAsListedIsAcceptedBack) {
  struct Case {
    const char* name;
    std::string bytes;
    uint8_t languageDriver;
    const char* cpg;  // the .cpg beside the table, or none
    std::string shown;
  } cases[] = {
      {"UTF-8", "\xD0\xA2\xD0\x95\xD0\x9B", 0x57, nullptr, "ТЕЛ"},
      {"866 by the language driver", "\x92\x85\x8B", 0x26, nullptr, "ТЕЛ"},
      {"1251 by a .cpg", "\xD2\xC5\xCB", 0x00, "1251", "ТЕЛ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbf_writer::TableDesign design;
    design.fields = {{c.bytes, 'C', 10, 0}};
    const auto path = Table("T.DBF", {{{"0abc"}}}, design);
    std::string bytes = ReadBytes(path);
    // Byte 29 of a dBASE header is the language driver, which tells the code page of the text. It
    // is patched into the finished file.
    bytes[29] = static_cast<char>(c.languageDriver);
    dbf_writer::WriteFile(path, bytes);
    // Each pass writes T.DBF again in the same folder, so a .cpg left by an earlier case would
    // decide the code page of a later one. Removing a file that is not there is no error.
    std::filesystem::remove(folder_ / "T.cpg");
    if (c.cpg) dbf_writer::WriteFile(folder_ / "T.cpg", c.cpg);

    const clitest::CliResult listing = RunCli({"--liste-champs", path.string()});
    // The line break before the name and the blank after it make sure that the whole name matches,
    // not part of a longer one.
    EXPECT_THAT(listing.out, HasSubstr("\n" + c.shown + " ")) << listing.out;
    const clitest::CliResult run = RunCli({"--champ", c.shown, "--avant", "0", "--apres", "7", path.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The first field starts one byte after the header, behind the deletion mark of the first
    // record.
    EXPECT_EQ(ReadBytes(path)[dbf_writer::HeaderLength(design) + 1], '7');
  }
}

// Two fields cut to the same ten characters by their writer: the listing
// shows each with its position, the bare name is refused with both
// positions, and the second, chosen as listed, is the only field changed.
TEST_F(CliRun, TwoFieldsOfOneNameAreListedAndChosenByPosition) {
  dbf_writer::TableDesign design;
  design.fields = {{"GEOWD_CREA", 'C', 8, 0}, {"GEOWD_CREA", 'C', 8, 0}, {"TEL", 'C', 4, 0}};
  const auto path = Table("T.DBF", {{{"01012001", "02022002", "0145"}}, {{"11012001", "03022002", "0146"}, true}},
                          design);
  const std::string before = ReadBytes(path);

  // The name column grows to 12 characters here to hold GEOWD_CREA#1, which moves the other
  // columns along. TEL gets no number because its name is unique.
  const clitest::CliResult listing = RunCli({"--liste-champs", path.string()});
  EXPECT_EQ(listing.out,
            "Champ        Type  Longueur  Décimales\n"
            "GEOWD_CREA#1 C            8\n"
            "GEOWD_CREA#2 C            8\n"
            "TEL          C            4\n"
            "3 champs, 2 enregistrements\n");

  const clitest::CliResult bare = RunCli({"--champ", "GEOWD_CREA", "--avant", "0", "--apres", "7", path.string()});
  EXPECT_EQ(bare.exitCode, 1);
  EXPECT_THAT(bare.err, HasSubstr("2 champs nommés « GEOWD_CREA » (n° 1 et n° 2) : pour en choisir un, ajoutez "
                                  "sa position au nom, « GEOWD_CREA#1 » ou « GEOWD_CREA#2 »."));
  // The refusal must leave the bytes alone, since `before` is also the starting point for the
  // expected result of the next run.
  EXPECT_EQ(ReadBytes(path), before);

  const clitest::CliResult run = RunCli({"--champ", "GEOWD_CREA#2", "--avant", "0", "--apres", "7", path.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::string expected = before;
  // The expected file is the old one with two bytes changed: the first byte of the second field in
  // each of the two records. One record length separates them, and the deleted record is rewritten
  // like the other.
  const uint32_t second = dbf_writer::HeaderLength(design) + dbf_writer::FieldOffset(design, 1);
  expected[second] = '7';
  expected[second + dbf_writer::RecordLength(design)] = '7';
  std::string after = ReadBytes(path);
  // Bytes 1 to 3 of a dBASE header hold the date of the last update. They are copied from the
  // expected file, as the run puts in the current day.
  after.replace(1, 3, expected.substr(1, 3));
  EXPECT_EQ(after, expected) << test_support::DescribeDifferences(expected, after);
}

struct EdgeCase {
  const char* name;
  std::string tel;  // as stored, blank-filled to 10 by the writer
  bool deleted;
  std::string after;
};

TEST_F(CliRun, RewritesOnlyTheFirstByteOfFieldsThatBeginWithTheOldDigit) {
  // In the zero-byte row the literal is split after \0, because "\012" would be read as one octal
  // escape. The length of 10 is given because a string built from a plain literal would stop at
  // the zero byte. Four rows begin with 0: 014, the deleted 0123, the full-width number and the
  // one with the zero byte, hence 4 changed out of 8.
  const EdgeCase cases[] = {
      {"014 and blanks becomes 714 and the same blanks", "014", false, "714       "},
      {"104 is untouched", "104", false, "104       "},
      {"an all-blank field is untouched", "", false, "          "},
      {"a leading blank is untouched", " 014", false, " 014      "},
      {"a deleted record is rewritten", "0123", true, "7123      "},
      {"a full-width number", "0123456789", false, "7123456789"},
      {"a zero byte inside keeps the rest",
       std::string("0\0"
                   "12345678",
                   10),
       false,
       std::string("7\0"
                   "12345678",
                   10)},
      {"another digit is untouched", "7145", false, "7145      "},
  };
  std::vector<Record> records;
  for (const EdgeCase& c : cases) records.push_back({{"Nom", c.tel, "75001"}, c.deleted});
  const auto path = Table("ANNUAIRE.DBF", records);
  std::string expected = ReadBytes(path);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Only the first byte of each field is carried into the expected file. Comparing the whole
    // file afterwards therefore catches any other byte the program might touch, in the padding, in
    // neighbouring fields or in the deletion marks.
    expected[clitest::FieldPosition(clitest::DirectoryDesign(), i, clitest::kTelField)] = cases[i].after[0];
  }

  const clitest::CliResult result = RunCli(Args(kZeroToSeven, {path.string()}));

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, path.string() + " : 8 enregistrements parcourus, 4 modifiés\n");
  EXPECT_EQ(result.err, "");
  const std::string after = ReadBytes(path);
  // The date is left out of the comparison and then checked separately. That second check needs
  // the fixture writer to put in a date other than the day of the run.
  EXPECT_EQ(clitest::WithoutDate(after), clitest::WithoutDate(expected));
  EXPECT_NE(after.substr(clitest::kDateFirstByte, clitest::kDateLength),
            expected.substr(clitest::kDateFirstByte, clitest::kDateLength))
      << "a table that was written carries the date of its update";
  // Reading the table back through Shapelib gives a second opinion from a reader that shares no
  // code with the program, and shows the deletion marks unchanged.
  const std::vector<test_support::PeerRecord> peer = test_support::ReadFieldWithShapelib(path, clitest::kTelField);
  ASSERT_EQ(peer.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(peer[i].field, cases[i].after) << cases[i].name;
    EXPECT_EQ(peer[i].deleted, cases[i].deleted) << cases[i].name;
  }
  EXPECT_TRUE(OpenExclusive(path).has_value()) << "the program left the table closed";
}

// The three renumberings of the manual, each on a table of its own; a
// number that the longer prefix would cut is left alone and named.
TEST_F(CliRun, PrefixesOfAnyLengthRenumberAndNameWhatDoesNotFit) {
  // The lengths matter. "45678901" leaves two blanks in a field of 10, just enough for 4 to become
  // 014 and give "0145678901". "4567890123" leaves none, so it is kept and reported as n° 2. "04
  // 74" has a blank in the middle and so does not begin with 0474.
  const std::vector<std::string> numbers = {"45678901", "4567890123", "0474123456", "0612345678", "04 74"};
  struct Case {
    std::string before, after;
    std::vector<std::string> expected;  // TEL at full width (10)
    std::string out, err;
  } cases[] = {
      {"4",
       "014",
       {"0145678901", "4567890123", "0474123456", "0612345678", "04 74     "},
       " : 5 enregistrements parcourus, 1 modifié, 1 ne tient pas\n",
       " : 1 enregistrement commence par l'ancien préfixe mais son texte ne tiendrait pas dans le champ avec le "
       "nouveau, faute de blancs en fin de champ ; il est laissé tel quel : n° 2\n"},
      {"0474",
       "0475",
       {"45678901  ", "4567890123", "0475123456", "0612345678", "04 74     "},
       " : 5 enregistrements parcourus, 1 modifié\n",
       ""},
      {"06",
       "07",
       {"45678901  ", "4567890123", "0474123456", "0712345678", "04 74     "},
       " : 5 enregistrements parcourus, 1 modifié\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before + " -> " + c.after);
    std::vector<Record> records;
    for (const std::string& number : numbers) records.push_back({{"Nom", number, "75001"}});
    const auto path = Table("ANNUAIRE.DBF", records);
    const std::string original = ReadBytes(path);
    const clitest::CliResult result = RunCli(
        {"--champ", "TEL", "--avant", c.before, "--apres", c.after, path.string()});
    // A number that does not fit is not a failure: the status stays 0, and the record is named on
    // the error stream.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, path.string() + c.out);
    EXPECT_EQ(result.err, c.err.empty() ? "" : path.string() + c.err);
    const std::vector<test_support::PeerRecord> peer = test_support::ReadFieldWithShapelib(path, clitest::kTelField);
    ASSERT_EQ(peer.size(), c.expected.size());
    for (size_t i = 0; i < peer.size(); ++i) EXPECT_EQ(peer[i].field, c.expected[i]) << i;

    // The undo is compared with the complete original, header date included, unlike the checks
    // that leave the date out.
    const clitest::CliResult undo = RunCli({"--annuler", path.string()});
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    EXPECT_TRUE(ReadBytes(path) == original) << "the undo gives back every byte";
  }
}

TEST_F(CliRun, ASimulationWithDetailsShowsEachRecordAsPlainLinesWhenPiped) {
  // Going from 4 to 014 adds two characters. The first number has two blanks to give up, the
  // second has none, and the third does not begin with 4, so it gets no line of its own and
  // appears only in the total of 3.
  const auto path = Table("T.DBF", {{{"A", "45678901"}}, {{"B", "4567890123"}}, {{"C", "0145"}}});
  const std::string before = ReadBytes(path);
  const clitest::CliResult result = RunCli(
      {"--champ", "TEL", "--avant", "4", "--apres", "014", "--simulation", "--details", path.string()});
  EXPECT_EQ(result.exitCode, 0);
  const std::string name = path.string();
  EXPECT_EQ(result.out,
            name + " n° 1 : « 45678901 » → « 0145678901 »\n" + name +
                " n° 2 : « 4567890123 » ne tient pas : il faudrait 2 blancs en fin de champ, il y en a 0\n" + name +
                " : 3 enregistrements parcourus, 1 serait modifié, 1 ne tiendrait pas (simulation : "
                "rien n'a été écrit)\n");
  EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(CliRun, PrefixesOfAnotherLengthAreRefusedOnANumericField) {
  // CP is an N field, whose text is aligned to the right. Replacing 7 by 07 would need a blank at
  // the end and shift the figures, so the whole table is refused before any record is changed.
  const auto path = Table("T.DBF", {{{"A", "0145", "75001"}}});
  const std::string before = ReadBytes(path);
  const clitest::CliResult result = RunCli({"--champ", "CP", "--avant", "7", "--apres", "07", path.string()});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.err, HasSubstr("Le champ « CP » est de type N (nombre aligné à droite) : un préfixe d'une autre "
                                    "longueur que l'ancien décalerait son texte"));
  EXPECT_THAT(result.err, HasSubstr("La table n'a pas été modifiée."));
  EXPECT_EQ(ReadBytes(path), before);
}

// A record counts as changed only when its bytes change: nothing is
// written, not even the header's date.
TEST_F(CliRun, OldDigitEqualToTheNewChangesNothing) {
  // Two of the three records do begin with 0, so the count of 0 shows that matching alone is not
  // enough for a record to count as changed.
  const auto path = Table("T.DBF", {{{"A", "0145"}}, {{"B", "1045"}}, {{"C", "0"}, true}});
  const std::string before = ReadBytes(path);

  const clitest::CliResult result = RunCli({"--champ", "TEL", "--avant", "0", "--apres", "0", path.string()});

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, path.string() + " : 3 enregistrements parcourus, 0 modifié\n");
  EXPECT_EQ(ReadBytes(path), before);
}

// With no records there is nothing to change, yet the run succeeds and reports the table. The
// wording is singular because French treats zero as singular.
TEST_F(CliRun, AnEmptyTableIsVisitedAndNotWritten) {
  const auto path = Table("VIDE.DBF", {});
  const std::string before = ReadBytes(path);
  const timespec mtime = clitest::ModificationTime(path);

  const clitest::CliResult result = RunCli(Args(kZeroToSeven, {path.string()}));

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, path.string() + " : 0 enregistrement parcouru, 0 modifié\n");
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_TRUE(clitest::SameTime(clitest::ModificationTime(path), mtime));
}

TEST_F(CliRun, ASimulationCountsWhatWouldChangeAndWritesNothing) {
  // The first record and the deleted third begin with 0, which makes 2 that would change. The verb
  // becomes "seraient modifiés" so that the line cannot be taken for a real run.
  const auto path = Table("T.DBF", {{{"A", "0145"}}, {{"B", "1045"}}, {{"C", "0"}, true}});
  const std::string before = ReadBytes(path);
  const timespec mtime = clitest::ModificationTime(path);

  const clitest::CliResult result = RunCli(Args(kZeroToSeven, {"--simulation", path.string()}));

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, path.string() +
                            " : 3 enregistrements parcourus, 2 seraient modifiés (simulation : rien "
                            "n'a été écrit)\n");
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_TRUE(clitest::SameTime(clitest::ModificationTime(path), mtime));
}

// The bad file stands in the middle on purpose: the table after it must still be done. One failure
// is enough for status 1, and the standard output then carries lines only for the tables that
// succeeded.
TEST_F(CliRun, ABadTableDoesNotStopTheOthers) {
  const auto first = Table("A.DBF", {{{"A", "0145"}}});
  const auto bad = folder_ / "B.DBF";
  ASSERT_TRUE(dbf_writer::WriteFile(bad, "ceci n'est pas une table dBASE, même si son nom le dit"));
  const auto last = Table("C.DBF", {{{"C", "0146"}}, {{"D", "0147"}}});
  const std::string badBefore = ReadBytes(bad);

  const clitest::CliResult result = RunCli(Args(kZeroToSeven, {first.string(), bad.string(), last.string()}));

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, first.string() + " : 1 enregistrement parcouru, 1 modifié\n" + last.string() +
                            " : 2 enregistrements parcourus, 2 modifiés\n");
  EXPECT_THAT(result.err, StartsWith(bad.string() + " : "));
  EXPECT_THAT(result.err, HasSubstr("La table n'a pas été modifiée."));
  EXPECT_EQ(ReadBytes(bad), badBefore);
  EXPECT_EQ(test_support::ReadFieldWithShapelib(last, clitest::kTelField).at(1).field, "7147      ");
}

TEST_F(CliRun, ARefusedTableIsLeftAsItWas) {
  dbf_writer::TableDesign memo = clitest::DirectoryDesign();
  // The field keeps its name TEL and becomes a memo, so it is found by name and then refused for
  // its type.
  memo.fields[clitest::kTelField].type = 'M';
  const auto unknownField = Table("CHAMP.DBF", {{{"A", "0145"}}});
  const auto memoField = Table("MEMO.DBF", {{{"A", "0000000001"}}}, memo);
  const auto held = Table("TENUE.DBF", {{{"A", "0145"}}});
  struct Case {
    const char* name;
    std::filesystem::path table;
    std::string field;
    std::string message;
  } cases[] = {
      {"a field the table lacks", unknownField, "PHONE", "PHONE"},
      {"a memo field holds a link, not text", memoField, "TEL", "TEL"},
      {"a table held by another process", held, "TEL", "La table est déjà ouverte par un autre programme."},
  };
  // The table is opened before the loop and stays open until the test ends, so the third case
  // meets it while held. A failed open would make that case meaningless, hence the assertion.
  auto holder = OpenExclusive(held);
  ASSERT_TRUE(holder.has_value());

  for (const Case& c : cases) {
    // Bytes and time are taken anew for each case, as each has its own table. The message must
    // begin with the path, so that a user who passes several tables can tell which was refused.
    const std::string before = ReadBytes(c.table);
    const timespec mtime = clitest::ModificationTime(c.table);
    const clitest::CliResult result = RunCli({"--champ", c.field, "--avant", "0", "--apres", "7", c.table.string()});
    EXPECT_EQ(result.exitCode, 1) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_THAT(result.err, StartsWith(c.table.string() + " : ")) << c.name;
    EXPECT_THAT(result.err, HasSubstr(c.message)) << c.name;
    EXPECT_THAT(result.err, HasSubstr("La table n'a pas été modifiée.")) << c.name;
    EXPECT_EQ(ReadBytes(c.table), before) << c.name;
    EXPECT_TRUE(clitest::SameTime(clitest::ModificationTime(c.table), mtime)) << c.name;
  }
}

TEST_F(CliRun, AnIndexBesideAChangedTableIsSaidToNeedRebuilding) {
  const auto path = Table("CLIENTS.DBF", {{{"A", "0145"}}});
  // The index is in small letters and the table in capitals, so they pair only if case is ignored.
  // The warning does not affect the status of 0, and the index itself must keep its content.
  ASSERT_TRUE(dbf_writer::WriteFile(folder_ / "clients.mdx", "index"));

  const clitest::CliResult result = RunCli(Args(kZeroToSeven, {path.string()}));

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, path.string() + " : 1 enregistrement parcouru, 1 modifié\n");
  EXPECT_THAT(result.err, HasSubstr("il doit être reconstruit par le programme qui l'utilise"));
  EXPECT_EQ(ReadBytes(folder_ / "clients.mdx"), "index");
}

TEST_F(CliRun, TablesOfOneFolderInOneCallEachFindTheirOwnIndex) {
  // One listing of the folder serves the whole call: each table still finds
  // its own index, whatever the case of its name, and none finds another's.
  const auto a = Table("A.DBF", {{{"A", "0145"}}});
  const auto b = Table("B.DBF", {{{"A", "0145"}}});
  const auto c = Table("c.dbf", {{{"A", "0145"}}});
  ASSERT_TRUE(dbf_writer::WriteFile(folder_ / "a.Mdx", "index"));
  ASSERT_TRUE(dbf_writer::WriteFile(folder_ / "C.NDX", "index"));
  // BB.MDX begins with the same letter as B.DBF but belongs to another table. A search by the
  // start of the name would wrongly pair them.
  ASSERT_TRUE(dbf_writer::WriteFile(folder_ / "BB.MDX", "index"));

  const clitest::CliResult result = RunCli(Args(kZeroToSeven, {a.string(), b.string(), c.string()}));

  EXPECT_EQ(result.exitCode, 0);
  const std::string rebuild = " : l'index de cette table ne correspond plus à ses données";
  EXPECT_THAT(result.err, HasSubstr(a.string() + rebuild));
  EXPECT_THAT(result.err, Not(HasSubstr(b.string() + rebuild)));
  EXPECT_THAT(result.err, HasSubstr(c.string() + rebuild));
}

TEST_F(CliRun, UsageErrorsExitWithTwoAndTouchNothing) {
  const auto path = Table("T.DBF", {{{"A", "0145"}}});
  const std::string table = path.string();
  const std::string before = ReadBytes(path);
  // Status 2 marks a mistake in the command itself, as opposed to 1 for a table that failed. Most
  // rows name a real table and break a single rule, so that rule is what stops the run. In the row
  // with \xC3\xA9, a character of two bytes is refused like the letter in 0A.
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  } cases[] = {
      {"nothing at all", {}},
      {"no --champ", {"--avant", "0", "--apres", "7", table}},
      {"no --apres", {"--champ", "TEL", "--avant", "0", table}},
      {"a letter in --avant", {"--champ", "TEL", "--avant", "0A", "--apres", "7", table}},
      {"a multi-byte character in --apres", {"--champ", "TEL", "--avant", "0", "--apres", "\xC3\xA9", table}},
      {"--details without --simulation", {"--champ", "TEL", "--avant", "0", "--apres", "7", "--details", table}},
      {"an empty --apres", {"--champ", "TEL", "--avant", "0", "--apres", "", table}},
      {"an unknown option", {"--champs", "TEL", "--avant", "0", "--apres", "7", table}},
      {"no table", {"--champ", "TEL", "--avant", "0", "--apres", "7"}},
      {"an option without its value", {table, "--champ"}},
      {"--champ twice", {"--champ", "TEL", "--champ", "NOM", "--avant", "0", "--apres", "7", table}},
      {"a listing with run options", {"--liste-champs", "--champ", "TEL", table}},
      {"a listing of two tables", {"--liste-champs", table, table}},
  };
  for (const Case& c : cases) {
    const clitest::CliResult result = RunCli(c.arguments);
    EXPECT_EQ(result.exitCode, 2) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
    // A usage message opens with the program's name, whereas messages about a table open with its
    // path.
    EXPECT_THAT(result.err, StartsWith("korvane-cli : ")) << c.name;
    EXPECT_THAT(result.err, HasSubstr("Usage : korvane-cli")) << c.name;
  }
  // One comparison after the loop covers every row, because they all use the same table.
  EXPECT_EQ(ReadBytes(path), before);
}

TEST(CliInfo, HelpAndVersionGoToTheOutputWithSuccess) {
  const clitest::CliResult help = RunCli({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.out, StartsWith("Usage : korvane-cli --champ CHAMP"));
  EXPECT_THAT(help.out, HasSubstr("--simulation"));
  EXPECT_EQ(help.err, "");

  const clitest::CliResult version = RunCli({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // The version is joined to the text by the compiler, which works only while KORVANE_VERSION is a
  // string literal.
  EXPECT_EQ(version.out, "korvane-cli " KORVANE_VERSION "\n");
  EXPECT_EQ(version.err, "");
}

TEST_F(CliRun, AListingThatCannotBeWrittenOutIsNoSuccess) {
  const auto path = Table("T.DBF", {{{"A", "0145"}}});
  // A shell is used because CliProcess sends the output to a regular file. On Linux each write to
  // /dev/full fails as if the disk were full, and the program has to report that by its status.
  // The quotes keep paths with blanks in one piece.
  const std::string command = std::string("'") + KORVANE_CLI_PATH + "' --liste-champs '" + path.string() +
                              "' > /dev/full 2> /dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

// A table long enough to be caught in the middle of its walk.
constexpr uint32_t kLongTable = 200'000;

// The design must have a fourth field after the directory's own, as each record brings four
// values, the last 0 to 49 characters long.
std::filesystem::path WriteLongTable(const std::filesystem::path& path, const dbf_writer::TableDesign& design) {
  dbf_writer::StreamWriter writer(path, design, kLongTable);
  for (uint32_t i = 0; i < kLongTable; ++i) {
    const std::string number = std::to_string(100'000'000 + i);
    // The nine digits after the first make each number exactly 10 long. Every third record begins
    // with 1 and stays as it is, the others begin with 0 and change, so both kinds occur all along
    // the walk. Every seventh record is marked deleted.
    writer.Add({{"Abonné " + std::to_string(i), (i % 3 == 0 ? "1" : "0") + number, "75001", std::string(i % 50, 'x')},
                i % 7 == 0});
  }
  // An EXPECT is used since the function returns a value; an ASSERT needs a function returning
  // void.
  EXPECT_TRUE(writer.Finish());
  return path;
}

// A long table beside a copy of it, and the run that did the copy whole.
struct LongTableAndCopy {
  dbf_writer::TableDesign design;
  std::filesystem::path path;
  std::filesystem::path reference;
  clitest::CliResult referenceRun;
};

// The order counts. The extra field is added before the table is written, and the copy is made
// before the run, so both files start out with the same bytes and only the copy is changed.
LongTableAndCopy MakeLongTableAndDoneCopy(const std::filesystem::path& folder) {
  LongTableAndCopy tables{clitest::DirectoryDesign(), folder / "LONGUE.DBF", folder / "REFERENCE.DBF", {}};
  tables.design.fields.push_back({"ADRESSE", 'C', 100, 0});
  WriteLongTable(tables.path, tables.design);
  std::filesystem::copy_file(tables.path, tables.reference);
  tables.referenceRun = RunCli(Args(kZeroToSeven, {tables.reference.string()}));
  return tables;
}

// The class takes its folder and table helpers from CliRun and its signal number from the
// parameter interface.
class CliInterrupt : public CliRun, public ::testing::WithParamInterface<int> {};

TEST_P(CliInterrupt, StopsAtARecordBoundaryAndRunningAgainFinishesTheJob) {
  const LongTableAndCopy tables = MakeLongTableAndDoneCopy(folder_.Path());
  // The names bind by position, in the order the struct declares its members, so reordering those
  // would silently swap the two paths.
  const auto& [design, path, reference, uninterrupted] = tables;
  const std::string original = ReadBytes(path);
  ASSERT_EQ(uninterrupted.exitCode, 0) << uninterrupted.err;
  const std::string done = clitest::WithoutDate(ReadBytes(reference));

  // The finished copy is passed as a second table so that the test can see it reported as not
  // begun.
  clitest::CliProcess process(Args(kZeroToSeven, {path.string(), reference.string()}));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The loop waits until the program has locked the table, so the signal comes during the run. It
  // polls without sleeping so as to catch the walk early, and the deadline keeps the test from
  // hanging if the lock never appears.
  while (!clitest::LockedElsewhere(path) && std::chrono::steady_clock::now() < deadline) {
  }
  process.Signal(GetParam());
  const clitest::CliResult interrupted = process.Wait();

  EXPECT_EQ(interrupted.exitCode, 1);
  // The report on the interrupted table goes to the error stream, so nothing may appear on the
  // output.
  EXPECT_EQ(interrupted.out, "");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(interrupted.err, match,
                                std::regex("LONGUE.DBF : interrompu après ([0-9]+) enregistrements? sur 200000")))
      << interrupted.err;
  const size_t visited = std::stoul(match[1]);
  EXPECT_GT(visited, 0u);
  // A walk that had already ended would leave no boundary to check, so the test stops here.
  ASSERT_LT(visited, kLongTable) << "the walk ended before the interrupt reached it";
  EXPECT_THAT(interrupted.err, HasSubstr(reference.string() + " : pas commencée"));

  // Records up to the boundary are done, the others are as they were.
  const std::string partial = clitest::WithoutDate(ReadBytes(path));
  // FieldPosition gives the first field of the first record not visited; one byte less is its
  // deletion mark, where the record starts. With 10 records visited, records 0 to 9 must match the
  // finished copy, and everything from record 10 on must match the original.
  const size_t boundary = clitest::FieldPosition(design, visited, 0) - 1;
  EXPECT_EQ(partial.substr(0, boundary), done.substr(0, boundary));
  EXPECT_EQ(partial.substr(boundary), original.substr(boundary));

  // What the interrupted run wrote is undone exactly, date included (a run
  // stopped before its first change wrote nothing, and has nothing to undo).
  const bool changedAny = interrupted.err.find(", 0 modifié ") == std::string::npos;
  const clitest::CliResult undo = RunCli({"--annuler", path.string()});
  EXPECT_EQ(undo.exitCode, changedAny ? 0 : 1) << undo.err;
  EXPECT_TRUE(ReadBytes(path) == original);

  // This run starts from the restored table and so does the entire job. Running again on a
  // half-done table is covered by the test with the killed process.
  const clitest::CliResult again = RunCli(Args(kZeroToSeven, {path.string()}));
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(clitest::WithoutDate(ReadBytes(path)), done);
}

// A run killed outright is undone exactly, and so is the run that finished
// it: the rerun and the killed run are one job, undone at once.
TEST_F(CliRun, AKilledRunIsUndoneExactlyWithTheRerunThatFinishedIt) {
  const LongTableAndCopy tables = MakeLongTableAndDoneCopy(folder_.Path());
  const std::filesystem::path& path = tables.path;
  const std::filesystem::path& reference = tables.reference;
  ASSERT_EQ(tables.referenceRun.exitCode, 0);
  const std::string original = ReadBytes(path);

  // Both rounds use the same table. The undo at the end of the first must bring back every byte,
  // or the second would start from something other than `original`.
  for (const bool rerun : {false, true}) {
    SCOPED_TRACE(rerun ? "killed, then run again" : "killed");
    clitest::CliProcess process(Args(kZeroToSeven, {path.string()}));
    // Killed once its journal exists: about its first write.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      // Two conditions are needed: the lookup must succeed, and it must have found a journal. The
      // deadline ends the loop in any case.
      const auto journal = dbf::NewestJournalPath(path);
      if ((journal && *journal) || std::chrono::steady_clock::now() > deadline) break;
    }
    process.Signal(SIGKILL);
    // A process ended by a signal has no exit status, which Wait reports as -1. Any other value
    // means it finished before the kill, and the test stops.
    ASSERT_EQ(process.Wait().exitCode, -1);
    if (rerun) {
      const clitest::CliResult again = RunCli(Args(kZeroToSeven, {path.string()}));
      EXPECT_EQ(again.exitCode, 0) << again.err;
      // The rerun must leave the same data as the run that was not disturbed; the date of the
      // update is left out.
      EXPECT_EQ(clitest::WithoutDate(ReadBytes(path)), clitest::WithoutDate(ReadBytes(reference)));
    }
    const clitest::CliResult undo = RunCli({"--annuler", path.string()});
    EXPECT_EQ(undo.exitCode, 0) << undo.err;
    // The wording depends on how the job ended. With a rerun, a single undo takes back the work of
    // both processes, as the comparison with `original` confirms.
    EXPECT_THAT(undo.out, HasSubstr(rerun ? "LONGUE.DBF : dernière transformation annulée (interrompue, puis "
                                            "terminée par une relance)"
                                          : "LONGUE.DBF : transformation interrompue annulée"));
    EXPECT_TRUE(ReadBytes(path) == original);
  }
}

TEST_F(CliRun, UndoPutsEachTableBackAndThenHasNothingToUndo) {
  // Two of the three numbers begin with 0, one of them in a deleted record, and 4523 does not
  // change. The undo must therefore speak of 2 records for this table and 1 for the next.
  const auto first = Table("A.DBF", {{{"Dupont", "0145"}}, {{"Martin", "0146"}, true}, {{"Durand", "4523"}}});
  const auto second = Table("B.DBF", {{{"Dupont", "0145"}}});
  const std::string original = ReadBytes(first);
  ASSERT_EQ(RunCli(Args(kZeroToSeven, {first.string(), second.string()})).exitCode, 0);

  const clitest::CliResult undo = RunCli({"--annuler", first.string(), second.string()});
  EXPECT_EQ(undo.exitCode, 0) << undo.err;
  EXPECT_EQ(undo.out, first.string() + " : dernière transformation annulée, 2 enregistrements remis comme avant\n" +
                          second.string() + " : dernière transformation annulée, 1 enregistrement remis comme avant\n");
  EXPECT_EQ(undo.err, "");
  EXPECT_TRUE(ReadBytes(first) == original);

  // The earlier undo used up the only transformation. Asking again is an error with status 1, not
  // a silent success, and must not bring the change back.
  const clitest::CliResult again = RunCli({"--annuler", first.string()});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err, first.string() +
                           " : Il n'y a plus rien à annuler : toutes les transformations enregistrées de cette table "
                           "ont été annulées.\n");
  EXPECT_TRUE(ReadBytes(first) == original);
}

// The naming function puts the signal into the test's name; without it the two would be numbered 0
// and 1.
INSTANTIATE_TEST_SUITE_P(Signals, CliInterrupt, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& signal) {
                           return std::string(signal.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

}  // namespace
