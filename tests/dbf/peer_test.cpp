// Independent peers: tables written by shapelib are read through the engine
// as shapelib wrote them; tables changed through the engine read back
// through shapelib and through Debian's dbfread.
#include <gtest/gtest.h>
#include <shapefil.h>

#include "dbf/prefix_walk.h"
#include "dbf/table.h"
#include "tests/dbf/read_back.h"
#include "tests/support/scratch_dir.h"

namespace {

// The members stand in the order of the table's five fields, which the writer's pointer array and
// the expected dbfread lines follow. Since deleted defaults to false, a live row leaves it out of
// its braces.
struct Person {
  std::string nom, prenom, tel, ville, cp;
  bool deleted = false;
};

// The rows are chosen so that the walk 0 -> 7 on TEL changes three of them: MARTIN, DUBOIS and
// MOREAU, the last although it is deleted. BERNARD starts with 4, THOMAS has an empty number, and
// PETIT's number starts with a blank, so its 0 is not the first byte. A new row that starts with 0
// changes the count the walk test expects.
const std::vector<Person> kPeople = {
    {"MARTIN", "Jean", "0145678912", "PARIS", "75011"},
    {"BERNARD", "Marie", "45236789", "LYON", "69003", true},
    {"DUBOIS", "Pierre", "0491234567", "MARSEILLE", "13008"},
    {"THOMAS", "", "", "", ""},
    {"PETIT", "Nathalie", " 024056789", "NANTES", "44000"},
    {"MOREAU", "Alain", "0556321478", "BORDEAUX", "33000", true},
};

std::filesystem::path WriteWithShapelib(const std::filesystem::path& path) {
  DBFHandle handle = DBFCreate(path.c_str());
  EXPECT_NE(handle, nullptr);
  DBFAddField(handle, "NOM", FTString, 25, 0);
  DBFAddField(handle, "PRENOM", FTString, 20, 0);
  DBFAddField(handle, "TEL", FTString, 10, 0);
  DBFAddField(handle, "VILLE", FTString, 30, 0);
  DBFAddField(handle, "CP", FTString, 5, 0);
  for (int i = 0; i < static_cast<int>(kPeople.size()); ++i) {
    const Person& p = kPeople[static_cast<size_t>(i)];
    // Pointers in field order let f select both the shapelib field and the matching member.
    const std::string* values[] = {&p.nom, &p.prenom, &p.tel, &p.ville, &p.cp};
    for (int f = 0; f < 5; ++f) DBFWriteStringAttribute(handle, i, f, values[f]->c_str());
    // The mark comes after the attributes because shapelib creates record i with its first write
    // and refuses to mark a record that does not exist yet.
    if (p.deleted) DBFMarkRecordDeleted(handle, i, 1);
  }
  // Closing writes out the last record and the final header, so the file must be closed before the
  // engine opens it.
  DBFClose(handle);
  return path;
}

std::string Trimmed(std::string_view bytes) {
  // Only the blanks at the end go, so " 024056789" keeps its leading blank. Text made of blanks
  // alone gives an empty string.
  const auto end = bytes.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : bytes.substr(0, end + 1));
}

// What the walk 0 -> 7 on TEL makes of a telephone number.
std::string Transformed(const std::string& tel) { return !tel.empty() && tel[0] == '0' ? "7" + tel.substr(1) : tel; }

// shapelib trims the blanks on both sides; a leading blank is lost there.
std::string Unpadded(const std::string& text) {
  const auto begin = text.find_first_not_of(' ');
  // The npos case must be caught first, as substr would throw on it; an empty number such as
  // THOMAS's takes this way.
  return begin == std::string::npos ? "" : Trimmed(text.substr(begin));
}

TEST(PeerTest, ATableWrittenByShapelibReadsTheSameThroughTheEngine) {
  test_support::ScratchDir dir;
  const auto path = WriteWithShapelib(dir / "annuaire.dbf");
  dbf::Context context = dbf::ProgramContext();
  auto table = context.Open(path);
  ASSERT_TRUE(table) << table.error().message;
  const std::vector<std::pair<std::string, uint32_t>> fields = {
      {"NOM", 25}, {"PRENOM", 20}, {"TEL", 10}, {"VILLE", 30}, {"CP", 5}};
  // This has to be an ASSERT, because the loop below indexes Fields() up to the expected count.
  ASSERT_EQ(table->Fields().size(), fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(table->Fields()[i].name, fields[i].first);
    EXPECT_EQ(table->Fields()[i].width, fields[i].second);
    EXPECT_EQ(table->Fields()[i].type, 'C');
  }
  ASSERT_EQ(table->RecordCount(), static_cast<int64_t>(kPeople.size()));
  ASSERT_TRUE(table->Top());
  // The engine is expected to hand out deleted records in their stored place, so the loop goes
  // through the people without leaving any out.
  for (const Person& p : kPeople) {
    ASSERT_FALSE(table->Eof());
    EXPECT_EQ(table->Deleted(), p.deleted) << p.nom;
    EXPECT_EQ(Trimmed(table->FieldBytes(0)), p.nom);
    // Trimmed is used here and not Unpadded: the engine must return PETIT's leading blank.
    EXPECT_EQ(Trimmed(table->FieldBytes(2)), p.tel);
    EXPECT_EQ(Trimmed(table->FieldBytes(4)), p.cp);
    ASSERT_TRUE(table->Skip());
  }
  EXPECT_TRUE(table->Eof());
}

TEST(PeerTest, ATableChangedByTheWalkReadsBackThroughShapelib) {
  test_support::ScratchDir dir;
  const auto path = WriteWithShapelib(dir / "annuaire.dbf");
  const auto report = dbf::RunPrefixWalk({path, "TEL"}, {[] { return dbf::PrefixDigits{"0", "7"}; }, {}, {}});
  ASSERT_EQ(report.end, dbf::WalkEnd::Completed);
  // MOREAU is deleted and still counts; without him the result would be 2.
  EXPECT_EQ(report.changed, 3);

  DBFHandle handle = DBFOpen(path.c_str(), "rb");
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(DBFGetRecordCount(handle), static_cast<int>(kPeople.size()));
  for (int i = 0; i < DBFGetRecordCount(handle); ++i) {
    const Person& p = kPeople[static_cast<size_t>(i)];
    EXPECT_EQ(DBFReadStringAttribute(handle, i, 0), p.nom);
    // PETIT shows why both helpers are needed: Transformed leaves " 024056789" alone because its
    // first byte is a blank, then Unpadded drops that blank as shapelib does.
    EXPECT_EQ(DBFReadStringAttribute(handle, i, 2), Unpadded(Transformed(p.tel))) << p.nom;
    EXPECT_EQ(DBFReadStringAttribute(handle, i, 3), p.ville);
    EXPECT_EQ(DBFIsRecordDeleted(handle, i) != 0, p.deleted);
  }
  DBFClose(handle);
}

using dbf_test::RunReadBack;

TEST(PeerTest, ATableChangedByTheWalkReadsBackThroughDbfread) {
  if (!dbf_test::ReadBackAvailable()) GTEST_SKIP() << "Debian's python3-dbfread is not installed";
  test_support::ScratchDir dir;
  const auto path = WriteWithShapelib(dir / "annuaire.dbf");
  dbf::RunPrefixWalk({path, "TEL"}, {[] { return dbf::PrefixDigits{"0", "7"}; }, {}, {}});

  std::string expected = "FIELDS|NOM:C:25|PRENOM:C:20|TEL:C:10|VILLE:C:30|CP:C:5\n";
  // Two passes put the live records first and the deleted ones after them, each group in table
  // order: MARTIN, DUBOIS, THOMAS, PETIT, then BERNARD and MOREAU. THOMAS becomes "L|THOMAS||||".
  // The number is not unpadded, so a leading blank must survive this reader.
  for (bool deleted : {false, true})
    for (const Person& p : kPeople)
      if (p.deleted == deleted)
        expected += std::string(deleted ? "D|" : "L|") + p.nom + "|" + p.prenom + "|" + Transformed(p.tel) + "|" +
                    p.ville + "|" + p.cp + "\n";
  EXPECT_EQ(RunReadBack(path), expected);
}

}  // namespace
