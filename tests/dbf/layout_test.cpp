// Header decoding on real files: the layout variants that must open, and the
// damaged headers that must be refused, each with its own message, untouched.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "dbf/prefix_walk.h"
#include "dbf/table.h"
#include "tests/dbf/fixtures.h"
#include "tests/support/scratch_dir.h"

namespace {

using dbf::ProgramContext;

using dbf_writer::Field;
using dbf_writer::PutLe16;
using dbf_writer::PutLe32;
using dbf_writer::Record;
using dbf_writer::TableDesign;
using dbf_writer::Variant;
using test_support::ReadBytes;
using test_support::ScratchDir;
using test_support::Snapshot;

// Each row spoils a good table in one way and must be refused twice, by Open with the exact
// message and by a run over the same file, with the file unchanged after both. The messages
// contain numbers worked out from this table, so another design would change them.
TEST(DamagedHeaderTest, EachDamageIsRefusedWithItsOwnMessageAndTheFileIsLeftAlone) {
  // A good three-record directory table: header 193 bytes, records 91.
  const TableDesign design = dbf_test::DirectoryDesign();
  // 193 bytes of header, three records of 91 and the end marker make 467 bytes. The row that cuts
  // 10 bytes leaves 457, in which two whole records fit after the header.
  const std::string good = dbf_writer::EncodeTable(
      design, {dbf_test::Person("A", "0145"), dbf_test::Person("B", "0146"), dbf_test::Person("C", "0147")});
  // The rows write at fixed offsets: 32 bytes of prefix, five descriptors of 32, then the
  // terminator at 192. If the design grew by a field they would spoil other bytes than they name,
  // so the test stops here first.
  ASSERT_EQ(dbf_writer::HeaderLength(design), 193u);

  struct Case {
    const char* name;
    // Edits the bytes in place and may change their number; it gets a copy, so a row starts from
    // the good table whatever the rows before it did.
    std::function<void(std::string&)> damage;
    dbf::ErrorKind kind;
    const char* message;
  } cases[] = {
      {"file shorter than its header", [](std::string& b) { b.resize(100); }, dbf::ErrorKind::Damaged,
       "Le fichier (100 octets) est plus court que son en-tête (193 octets)."},
      {"header length too small for one field", [](std::string& b) { PutLe16(b, 8, 40); }, dbf::ErrorKind::Damaged,
       "La longueur d'en-tête (40 octets) est trop petite pour contenir un seul champ."},
      {"record length 0", [](std::string& b) { PutLe16(b, 10, 0); }, dbf::ErrorKind::Damaged,
       "La longueur d'enregistrement vaut 0."},
      {"record length below 1 + the widths", [](std::string& b) { PutLe16(b, 10, 90); }, dbf::ErrorKind::Damaged,
       "La longueur d'enregistrement (90 octets) est inférieure à 1 + la somme des largeurs des champs (91 "
       "octets)."},
      {"encrypted", [](std::string& b) { b[15] = 1; }, dbf::ErrorKind::Encrypted,
       "La table est chiffrée : ses enregistrements ne peuvent pas être lus."},
      {"count above the records held", [](std::string& b) { PutLe32(b, 4, 5); }, dbf::ErrorKind::Damaged,
       "L'en-tête annonce 5 enregistrements, mais le fichier en contient 3 entiers."},
      {"count below the records held, no end marker after the counted ones", [](std::string& b) { PutLe32(b, 4, 2); },
       dbf::ErrorKind::Damaged,
       "L'en-tête annonce 2 enregistrements, mais le fichier en contient 3 entiers, sans marque de fin (octet "
       "0x1A) après le dernier annoncé : ceux qui le suivent seraient laissés tels quels sans que rien ne le "
       "dise."},
      {"a record cut short", [](std::string& b) { b.resize(b.size() - 10); }, dbf::ErrorKind::Damaged,
       "L'en-tête annonce 3 enregistrements, mais le fichier en contient 2 entiers."},
      {"no terminator, and half a descriptor's room left before the header's end",
       [](std::string& b) {
         // Takes the place of the terminator, so that no 0x0D is left where the field list should
         // end.
         b[192] = ' ';
         // With the blank at 192 this leaves 17 bytes before the records, too few for another
         // 32-byte descriptor: the list can neither go on nor end.
         b.insert(193, 16, ' ');
         // 193 + 16 = 209. The header length has to follow the insertion; otherwise the records
         // would no longer start where it says and another check could refuse the table.
         PutLe16(b, 8, 209);
       },
       dbf::ErrorKind::Damaged, "La liste des champs ne se termine pas dans l'en-tête (octet 0x0D absent)."},
      {"header length one short: the first record starts on the terminator", [](std::string& b) { PutLe16(b, 8, 192); },
       dbf::ErrorKind::Damaged,
       "La liste des champs n'est pas close par l'octet 0x0D, et le premier enregistrement ne commence pas par "
       "une marque d'effacement (octet 0x0D) : la place des enregistrements est incertaine."},
      {"a type byte of 0x00", [](std::string& b) { b[32 * 2 + 11] = 0; }, dbf::ErrorKind::Damaged,
       "Le champ n° 2 a un type (octet 0x00) qu'aucune variante de dBASE ne définit : l'en-tête est abîmé."},
      {"a control byte as a type", [](std::string& b) { b[32 * 3 + 11] = 0x01; }, dbf::ErrorKind::Damaged,
       "Le champ n° 3 a un type (octet 0x01) qu'aucune variante de dBASE ne définit : l'en-tête est abîmé."},
      {"a control byte in a name", [](std::string& b) { b[32 * 3 + 1] = 0x01; }, dbf::ErrorKind::Damaged,
       "Le nom du champ n° 3 n'est pas du texte (octet 0x01) : l'en-tête est abîmé."},
      {"an empty name", [](std::string& b) { b[32 * 4] = 0; }, dbf::ErrorKind::Damaged,
       "Le champ n° 4 n'a pas de nom : l'en-tête est abîmé."},
      {"no field at all", [](std::string& b) { b[32] = 0x0D; }, dbf::ErrorKind::Damaged,
       "La table ne déclare aucun champ."},
      {"a field of width 0 in a record longer than the widths", [](std::string& b) { b[32 * 3 + 16] = 0; },
       dbf::ErrorKind::Damaged,
       "Le champ n° 3 (« TEL ») a une largeur nulle, et les largeurs des champs ne remplissent pas "
       "l'enregistrement : la place des champs suivants est incertaine."},
      {"too small to be a table", [](std::string& b) { b.resize(20); }, dbf::ErrorKind::NotATable,
       "Le fichier est trop petit pour être une table dBASE (20 octets)."},
      {"an empty file", [](std::string& b) { b.clear(); }, dbf::ErrorKind::NotATable,
       "Le fichier est trop petit pour être une table dBASE (0 octet)."},
      {"a file of one byte", [](std::string& b) { b = "x"; }, dbf::ErrorKind::NotATable,
       "Le fichier est trop petit pour être une table dBASE (1 octet)."},
      {"no table at all", [](std::string& b) { b = std::string(400, 'x'); }, dbf::ErrorKind::NotATable,
       "Ce fichier n'est pas une table dBASE : le fichier (400 octets) est plus court que son en-tête (30840 "
       "octets)."},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good;
    c.damage(bytes);
    const auto path = dir / "damaged.dbf";
    test_support::WriteBytes(path, bytes);
    // Comes before the snapshot, so that the test's own touch on the file is not taken for a
    // change made by the library.
    test_support::AgeModificationTime(path);
    const auto before = Snapshot(path);

    auto table = ProgramContext().Open(path);
    // ASSERT, because error() below has a meaning only when the result holds no table.
    ASSERT_FALSE(table);
    EXPECT_EQ(table.error().kind, c.kind);
    EXPECT_EQ(table.error().message, c.message);
    // The run asks for TEL, which the good table has, and for "0" to become "7", which its three
    // numbers would allow: what stops it is the damage, not a lack of work.
    const auto walk = dbf::RunPrefixWalk({path, "TEL"}, {[] { return dbf::PrefixDigits{"0", "7"}; }, {}, {}});
    EXPECT_EQ(walk.end, dbf::WalkEnd::Refused);
    // Taken after both the opening and the run, so a write by either is seen.
    EXPECT_EQ(Snapshot(path), before);
  }
}

// The other side of the damaged rows: what follows the last record may be missing, or be too short
// to hold a record, without making the table suspect.
TEST(DamagedHeaderTest, NoEndMarkerAndStrayBytesShorterThanARecordAreAccepted) {
  TableDesign design = dbf_test::DirectoryDesign();
  design.endOfFileMarker = false;
  std::string bytes = dbf_writer::EncodeTable(design, {dbf_test::Person("A", "0145")});
  ScratchDir dir;
  // 90 bytes are one less than a record of 91, the longest remainder that cannot be counted as a
  // record.
  for (const std::string& tail : {std::string(), std::string(90, '\x1A')}) {
    test_support::WriteBytes(dir / "t.dbf", bytes + tail);
    auto table = ProgramContext().Open(dir / "t.dbf");
    ASSERT_TRUE(table) << table.error().message;
    // The count stays at the header's 1; the stray bytes add nothing to it.
    EXPECT_EQ(table->RecordCount(), 1);
  }
}

// The layout written and the version byte are given apart, so that a row can set them against each
// other.
struct VariantCase {
  const char* name;
  Variant variant;
  uint8_t version;
  // Rows that leave it out get 0, and HasProductionIndex must then be false; the test reads bit
  // 0x01 of it.
  uint8_t flags = 0;
};

class LayoutVariantTest : public ::testing::TestWithParam<VariantCase> {};

// Each variant is listed with its names, widths and offsets, and walked:
// only the first bytes of TEL and the date change.
TEST_P(LayoutVariantTest, IsListedAndWalked) {
  const VariantCase& c = GetParam();
  TableDesign design;
  design.variant = c.variant;
  design.version = c.version;
  design.tableFlags = c.flags;
  // The widths add up to 331, and the deletion flag makes records of 332 bytes. NOTE is 300 wide
  // on purpose: a single byte would hold 44 of that, and ACTIF after it would be looked for in the
  // wrong place.
  design.fields = {{"NOM", 'C', 12}, {"MONTANT", 'N', 8, 2}, {"TEL", 'C', 10}, {"NOTE", 'C', 300}, {"ACTIF", 'L', 1}};
  // The first and third numbers start with 0 and must change; the second starts with 4 and must
  // not. The third note fills its 300 bytes, so a wrong width would also show in the bytes after
  // it.
  std::vector<Record> records = {
      {{"DUPONT", "12.50", "0145678912", "longue note", "T"}, false},
      {{"MARTIN", "3.00", "4523678912", "", "F"}, true},
      {{"DURAND", "", "0299887766", std::string(300, 'n'), "?"}, false},
  };
  ScratchDir dir;
  const auto path = dbf_test::WriteTable(dir / "t.dbf", design, records);
  const std::string before = ReadBytes(path);
  {
    // The inner block ends the table's life before the run below opens the same file.
    auto table = ProgramContext().Open(path);
    ASSERT_TRUE(table) << table.error().message;
    ASSERT_EQ(table->Fields().size(), 5u);
    const uint32_t widths[] = {12, 8, 10, 300, 1};
    // Offsets count from the start of the record, whose byte 0 is the deletion flag, so the first
    // field is at 1. Each next one adds the width before it: 1 + 12 = 13, up to 31 + 300 = 331.
    const uint32_t offsets[] = {1, 13, 21, 31, 331};
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(table->Fields()[i].name, design.fields[i].name);
      EXPECT_EQ(table->Fields()[i].type, design.fields[i].type);
      EXPECT_EQ(table->Fields()[i].width, widths[i]);
      EXPECT_EQ(table->Fields()[i].offset, offsets[i]);
    }
    EXPECT_EQ(table->Fields()[1].decimals, 2);
    EXPECT_EQ(table->RecordCount(), 3);
    EXPECT_EQ(table->HasProductionIndex(), (c.flags & 1) != 0);
  }
  const auto report = dbf::RunPrefixWalk({path, "TEL"}, {[] { return dbf::PrefixDigits{"0", "7"}; }, {}, {}});
  ASSERT_EQ(report.end, dbf::WalkEnd::Completed) << (report.error ? report.error->message : "");
  // Changed records are counted, not records visited: 2 of the 3.
  EXPECT_EQ(report.changed, 2);
  std::string expected = before;
  // Worked out by the writer and not fixed, because the header's length differs between the
  // layouts.
  const size_t firstRecord = dbf_writer::HeaderLength(design);
  const size_t recordLength = dbf_writer::RecordLength(design);
  // 21 is the offset of TEL in its record, so this is the number's first character. The third
  // record starts two record lengths further on; the rest of the file must come back byte for
  // byte.
  expected[firstRecord + 21] = '7';
  expected[firstRecord + 2 * recordLength + 21] = '7';
  std::string after = ReadBytes(path);
  // Bytes 1 to 3 are the date of last update, which depends on the day the test runs. They are
  // replaced by the old ones so that the comparison covers everything else.
  after.replace(1, 3, expected.substr(1, 3));
  EXPECT_EQ(after, expected) << test_support::DescribeDifferences(expected, after);
}

// Two rows put a layout under the other family's version byte, and one uses a byte of no listed
// variant: the layout has to be recognised from the header's structure, not from its first byte
// alone.
INSTANTIATE_TEST_SUITE_P(Variants, LayoutVariantTest,
                         ::testing::Values(VariantCase{"dBASE_III", Variant::DBase3, 0x03},
                                           VariantCase{"dBASE_III_memo", Variant::DBase3, 0x83},
                                           VariantCase{"dBASE_IV_production_index", Variant::DBase3, 0x8B, 0x01},
                                           VariantCase{"FoxBASE", Variant::DBase3, 0xFB},
                                           VariantCase{"FoxPro_2", Variant::DBase3, 0xF5, 0x01},
                                           VariantCase{"Visual_FoxPro_backlink", Variant::VisualFoxPro, 0x30},
                                           VariantCase{"Visual_FoxPro_autoincrement", Variant::VisualFoxPro, 0x31},
                                           VariantCase{"dBASE_7", Variant::DBase7, 0x04},
                                           VariantCase{"dBASE_7_memo", Variant::DBase7, 0x8C},
                                           VariantCase{"dBASE_7_layout_under_a_dBASE_III_byte", Variant::DBase7, 0x03},
                                           VariantCase{"dBASE_III_layout_under_a_dBASE_7_byte", Variant::DBase3, 0x04},
                                           VariantCase{"unknown_version_byte", Variant::DBase3, 0x42}),
                         [](const ::testing::TestParamInfo<VariantCase>& param) {
                           // googletest takes these as parts of test names, so they must be unique
                           // and made of letters, digits and underscores.
                           return std::string(param.param.name);
                         });

TEST(WideFieldTest, DecimalsByteWidensACharacterFieldOnlyWhenTheRecordLengthSaysSo) {
  // A C field with a decimals byte of 2 whose plain widths add up keeps its
  // length byte as its width.
  TableDesign design;
  // 1 + 10 + 5 = 16 is the record length written. Read as the high byte of a width, the 2 would
  // make TEL 2 * 256 + 10 = 522 wide, far beyond the record.
  design.fields = {{"TEL", 'C', 10, 2}, {"NOM", 'C', 5}};
  ScratchDir dir;
  const auto path = dbf_test::WriteTable(dir / "t.dbf", design, {{{"0145", "A"}, false}});
  auto table = ProgramContext().Open(path);
  ASSERT_TRUE(table) << table.error().message;
  EXPECT_EQ(table->Fields()[0].width, 10u);
  EXPECT_EQ(table->Fields()[0].decimals, 2);
  // 1 + 10: had TEL been widened, the next field would start later.
  EXPECT_EQ(table->Fields()[1].offset, 11u);
}

}  // namespace

namespace {

// Tables as other writers leave them: each row is a good directory table
// changed the way some writer does, and what opening it must give.
struct ForeignCase {
  const char* name;
  dbf_writer::Variant variant;
  uint8_t version;
  // Applied to the table's bytes before they are written; it may move the records as long as it
  // keeps the header's length in step.
  std::function<void(std::string&)> change;
  // A refused row checks the kind of error alone, not its wording.
  std::optional<dbf::ErrorKind> refusal;  // none: it opens
  size_t fields = 5;
};

std::string DirectoryBytes(dbf_writer::Variant variant, uint8_t version, bool endMarker = true) {
  TableDesign design = dbf_test::DirectoryDesign();
  design.variant = variant;
  design.version = version;
  design.endOfFileMarker = endMarker;
  return dbf_writer::EncodeTable(design, {dbf_test::Person("A", "0145"), dbf_test::Person("B", "0146", true)});
}

}  // namespace

// Rows come in near pairs, one that opens and one that is refused, and the difference between them
// is the rule: an odd end of the field list is accepted when the widths fill the record exactly,
// and byte 15 means encryption under some version bytes but not under others.
TEST(ForeignWriterTest, SoundTablesOfOtherWritersOpenAndDamageIsStillRefused) {
  using dbf::ErrorKind;
  using V = Variant;
  const size_t terminator = 192;  // dBASE III directory table: 32 + 5 * 32
  const ForeignCase cases[] = {
      {"line feed ends the field list", V::DBase3, 0x03, [&](std::string& b) { b[terminator] = 0x0A; }, {}},
      {"0x00 ends the field list", V::DBase3, 0x03, [&](std::string& b) { b[terminator] = 0x00; }, {}},
      {"a blank ends the field list", V::DBase3, 0x03, [&](std::string& b) { b[terminator] = ' '; }, {}},
      {"no byte ends the field list",
       V::DBase3,
       0x03,
       [&](std::string& b) {
         // Removing the byte moves the records up by one, to 192, and the header length below
         // follows them, so nothing but the terminator is missing.
         b.erase(terminator, 1);
         PutLe16(b, 8, terminator);
       },
       {}},
      {"no byte ends the field list, but the record is longer than its fields", V::DBase3, 0x03,
       [&](std::string& b) {
         b.erase(terminator, 1);
         PutLe16(b, 8, terminator);
         // Byte 176 is the length byte of the fifth descriptor (32 + 4 * 32 + 16). At 4, flag and
         // fields add up to 90 of the record's 91 bytes, and the missing terminator is no longer
         // made good by widths that agree.
         b[32 + 4 * 32 + 16] = 4;
       },
       ErrorKind::Damaged},
      {"0x1A and NUL padding after the records", V::DBase3, 0x03, [](std::string& b) { b.append(300, '\0'); }, {}},
      {"0x1A and an older copy of record 1 after the records",
       V::DBase3,
       0x03,
       [](std::string& b) { b += b.substr(193, 91); },
       {}},
      {"NUL padding longer than a record after the records, no 0x1A",
       V::DBase3,
       0x03,
       [](std::string& b) {
         // Without the marker, 300 NULs have room for three more records of 91 bytes, yet the
         // table must open with its 2. The row after this one leaves a real record there and is
         // refused.
         b.pop_back();
         b.append(300, '\0');
       },
       {}},
      {"a whole record after the counted ones, no 0x1A", V::DBase3, 0x03, [](std::string& b) { PutLe32(b, 4, 1); },
       ErrorKind::Damaged},
      {"line feed, but the record is longer than its fields", V::DBase3, 0x03,
       [&](std::string& b) {
         b[terminator] = 0x0A;
         b[32 + 4 * 32 + 16] = 4;  // CP 4 wide: the fields leave a byte of the record unaccounted
       },
       ErrorKind::Damaged},
      {"line feed before the header's last byte", V::DBase3, 0x03,
       [&](std::string& b) {
         b[terminator] = 0x0A;
         // Puts a blank after the line feed and makes the header 194 bytes long, so the line feed
         // is no longer its last byte; the widths still fill the record here.
         b.insert(terminator + 1, 1, ' ');
         PutLe16(b, 8, terminator + 2);
       },
       ErrorKind::Damaged},
      {"byte 15 set by FoxPro 2", V::DBase3, 0xF5, [](std::string& b) { b[15] = 1; }, {}},
      {"byte 15 set by FoxBASE", V::DBase3, 0xFB, [](std::string& b) { b[15] = 0x20; }, {}},
      {"byte 15 set by Visual FoxPro", V::VisualFoxPro, 0x30, [](std::string& b) { b[15] = 1; }, {}},
      {"byte 15 set in dBASE III/IV", V::DBase3, 0x03, [](std::string& b) { b[15] = 1; }, ErrorKind::Encrypted},
      {"byte 15 set in dBASE IV with memo", V::DBase3, 0x8B, [](std::string& b) { b[15] = 1; }, ErrorKind::Encrypted},
      {"byte 15 set in dBASE 7", V::DBase7, 0x04, [](std::string& b) { b[15] = 1; }, ErrorKind::Encrypted},
  };
  ScratchDir dir;
  for (const ForeignCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = DirectoryBytes(c.variant, c.version);
    c.change(bytes);
    const auto path = dir / "t.dbf";
    test_support::WriteBytes(path, bytes);
    auto table = ProgramContext().Open(path);
    if (c.refusal) {
      ASSERT_FALSE(table);
      EXPECT_EQ(table.error().kind, *c.refusal) << table.error().message;
      // A refused table has no fields to look at and is not run over.
      continue;
    }
    ASSERT_TRUE(table) << table.error().message;
    EXPECT_EQ(table->Fields().size(), c.fields);
    EXPECT_EQ(table->RecordCount(), 2);
    // The last field starts at 86 and is 5 wide, which ends the 91-byte record. A descriptor
    // missed or read askew would move it.
    EXPECT_EQ(table->Fields().back().offset, 86u);
    // Closed before the run, which opens the file itself.
    table->Close();
    const auto report = dbf::RunPrefixWalk({path, "TEL"}, {[] { return dbf::PrefixDigits{"0", "7"}; }, {}, {}});
    EXPECT_EQ(report.end, dbf::WalkEnd::Completed) << (report.error ? report.error->message : "");
    // Both numbers, 0145 and 0146, start with 0, so each of the two records counts, whatever
    // follows them in the file.
    EXPECT_EQ(report.changed, 2);
  }
}

// A shapefile whose features have no attributes comes with a table of
// flags only: header 33 bytes, records 1 byte.
TEST(ForeignWriterTest, ATableWithoutFieldsIsListedAndARunFindsNoField) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<dbf::ErrorKind> refusal;
    // A piece of the message, looked for anywhere in it; rows that give none expect this one.
    const char* messageHas = "aucun champ";
  };
  std::string flagsOnly(32, '\0');
  flagsOnly[0] = 0x03;
  PutLe32(flagsOnly, 4, 3);
  // 33 is the 32-byte prefix and the terminator, with no descriptor between them.
  PutLe16(flagsOnly, 8, 33);
  // A record is its deletion flag and nothing else.
  PutLe16(flagsOnly, 10, 1);
  // The terminator, then three records of one byte, two blank and one marked deleted, then the end
  // marker: 37 bytes in all.
  flagsOnly += "\r  *\x1A";
  std::string lineFeed = flagsOnly;  // PostGIS's loader tests hold such tables
  lineFeed[32] = 0x0A;
  std::string nulEnd = flagsOnly;  // nothing but chance would make this a table
  nulEnd[32] = 0x00;
  std::string unknownVersion = flagsOnly;
  unknownVersion[0] = 0x0D;
  std::string longerHeader = flagsOnly;  // a terminator early in a longer header is damage
  // Adds the room of one whole descriptor after the terminator, and the length below becomes 33 +
  // 32 = 65. The list then ends at once in a header that has space for a field.
  longerHeader.insert(33, 32, ' ');
  PutLe16(longerHeader, 8, 65);
  const Case cases[] = {
      {"dBASE III, three records", flagsOnly, {}},
      {"a line feed in the terminator's place", lineFeed, {}},
      {"a NUL in the terminator's place", nulEnd, dbf::ErrorKind::Damaged, "trop petite pour contenir un seul champ"},
      {"unknown version byte", unknownVersion, dbf::ErrorKind::NotATable},
      {"terminator before the header's end", longerHeader, dbf::ErrorKind::Damaged},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / "t.dbf";
    test_support::WriteBytes(path, c.bytes);
    test_support::AgeModificationTime(path);
    const auto before = Snapshot(path);
    auto table = ProgramContext().Open(path);
    if (c.refusal) {
      ASSERT_FALSE(table);
      EXPECT_EQ(table.error().kind, *c.refusal);
      EXPECT_NE(table.error().message.find(c.messageHas), std::string::npos) << table.error().message;
    } else {
      ASSERT_TRUE(table) << table.error().message;
      EXPECT_TRUE(table->Fields().empty());
      EXPECT_EQ(table->RecordCount(), 3);
      table->Close();
      const auto report = dbf::RunPrefixWalk({path, "TEL"}, {[] { return dbf::PrefixDigits{"0", "7"}; }, {}, {}});
      // Such a table can be listed but not run over: the error is that the field does not exist,
      // not that the table is damaged.
      EXPECT_EQ(report.end, dbf::WalkEnd::Refused);
      ASSERT_TRUE(report.error);
      EXPECT_EQ(report.error->kind, dbf::ErrorKind::NoSuchField);
    }
    // Stands after both branches, so it covers refused tables as well as the opened one whose run
    // was refused.
    EXPECT_EQ(Snapshot(path), before);
  }
}

// Some writers declare a field of no bytes (a character column they could
// give no width). Where the widths fill the record exactly, the fields
// after it are where the header puts them: the table lists, a run on
// another field changes only that field's bytes, and a run on the empty
// field itself is refused with its reason.
TEST(ForeignWriterTest, AFieldOfWidthZeroStopsOnlyARunOnItself) {
  TableDesign design;
  // 1 + 6 + 0 + 10 = 17, the record length, so the widths leave nothing unexplained. VIDE and TEL
  // both start at offset 7.
  design.fields = {{"NOM", 'C', 6}, {"VIDE", 'C', 0}, {"TEL", 'C', 10}};
  ScratchDir dir;
  const auto path = dbf_test::WriteTable(dir / "t.dbf", design,
                                         {{{"DUPONT", "", "0145"}, false}, {{"MARTIN", "", "4523"}, true}});
  const std::string before = ReadBytes(path);
  {
    auto table = ProgramContext().Open(path);
    ASSERT_TRUE(table) << table.error().message;
    ASSERT_EQ(table->Fields().size(), 3u);
    EXPECT_EQ(table->Fields()[1].width, 0u);
    EXPECT_EQ(table->Fields()[2].offset, 7u);
  }
  const auto refused = dbf::RunPrefixWalk({path, "VIDE"}, {[] { return dbf::PrefixDigits{"0", "7"}; }, {}, {}});
  EXPECT_EQ(refused.end, dbf::WalkEnd::Refused);
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->message,
            "Le champ « VIDE » a une largeur nulle : il ne contient aucun caractère à transformer.");
  // Checked between the two runs, because the bytes expected of the second are built from
  // `before`.
  EXPECT_EQ(ReadBytes(path), before);

  const auto run = dbf::RunPrefixWalk({path, "TEL"}, {[] { return dbf::PrefixDigits{"0", "7"}; }, {}, {}});
  ASSERT_EQ(run.end, dbf::WalkEnd::Completed) << (run.error ? run.error->message : "");
  std::string expected = before;
  // One byte in the whole table: the first record's number starts with 0, the second's with 4. 7
  // is the offset of TEL, unmoved by the empty field before it.
  expected[dbf_writer::HeaderLength(design) + 7] = '7';
  std::string after = ReadBytes(path);
  after.replace(1, 3, expected.substr(1, 3));
  EXPECT_EQ(after, expected) << test_support::DescribeDifferences(expected, after);
}
