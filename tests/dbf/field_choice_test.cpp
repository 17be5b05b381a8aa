// Choosing a field by name when writers that cut names to ten characters
// leave several fields of one name: no choice is silent, and a run on the
// second of two such fields changes that field's bytes and no other.
#include <gtest/gtest.h>

#include "dbf/field_choice.h"
#include "dbf/prefix_walk.h"
#include "dbf/table.h"
#include "dbf/undo.h"
#include "tests/dbf/fixtures.h"
#include "tests/dbf/state_folder.h"
#include "tests/support/scratch_dir.h"

namespace {

using test_support::ReadBytes;

std::vector<dbf::FieldInfo> Fields(std::initializer_list<const char*> names) {
  std::vector<dbf::FieldInfo> fields;
  for (const char* name : names) {
    dbf::FieldInfo field;
    field.name = name;
    field.shown = name;
    fields.push_back(field);
  }
  return fields;
}

TEST(FieldChoiceTest, ANameSeveralFieldsBearChoosesNoneAndNameHashPositionChoosesOne) {
  const auto fields = Fields({"NOM", "GEOWD_CREA", "TEL", "GEOWD_CREA", "tel", "Geowd_free", "GEOWD_FREE"});
  struct Case {
    const char* text;
    std::optional<size_t> chosen;
    const char* message = "";  // when none is chosen
  } cases[] = {
      {"NOM", 0},
      {"nom", 0},
      {"TEL", 2},  // the exact text first: "tel" is another field
      {"tel", 4},
      {"GEOWD_CREA", std::nullopt,
       "La table a 2 champs nommés « GEOWD_CREA » (n° 2 et n° 4) : pour en choisir un, ajoutez sa position au "
       "nom, « GEOWD_CREA#2 » ou « GEOWD_CREA#4 »."},
      {"geowd_crea", std::nullopt,
       "La table a 2 champs nommés « geowd_crea » (n° 2 et n° 4) : pour en choisir un, ajoutez sa position au "
       "nom, « GEOWD_CREA#2 » ou « GEOWD_CREA#4 »."},
      {"GEOWD_CREA#2", 1},
      {"GEOWD_CREA#4", 3},
      {"geowd_crea#4", 3},
      {"GEOWD_FREE", 6},  // exact: the other one differs in case
      {"geowd_free", std::nullopt,
       "La table a 2 champs nommés « geowd_free » (n° 6 et n° 7) : pour en choisir un, ajoutez sa position au "
       "nom, « Geowd_free#6 » ou « GEOWD_FREE#7 »."},
      {"TEL#3", 3 - 1},  // a position may be given where the name alone would do
      {"GEOWD_CREA#3", std::nullopt, "Le champ n° 3 de la table est « TEL », pas « GEOWD_CREA »."},
      {"GEOWD_CREA#8", std::nullopt, "La table n'a pas de champ n° 8 : elle en déclare 7."},
      {"GEOWD_CREA#0", std::nullopt, "La table n'a pas de champ n° 0 : elle en déclare 7."},
      {"GEOWD_CREA#", std::nullopt, "La table n'a pas de champ « GEOWD_CREA# »."},
      {"GEOWD_CREA#2x", std::nullopt, "La table n'a pas de champ « GEOWD_CREA#2x »."},
      {"GEOWD_CREA#99999999999999999999999", std::nullopt,
       "La table n'a pas de champ « GEOWD_CREA#99999999999999999999999 »."},
      {"VILLE", std::nullopt, "La table n'a pas de champ « VILLE »."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto chosen = dbf::ChooseField(fields, c.text);
    if (c.chosen) {
      ASSERT_TRUE(chosen) << chosen.error().message;
      EXPECT_EQ(*chosen, *c.chosen);
    } else {
      ASSERT_FALSE(chosen) << *chosen;
      EXPECT_EQ(chosen.error().kind, dbf::ErrorKind::NoSuchField);
      EXPECT_EQ(chosen.error().message, c.message);
    }
  }
  // Each field is shown with its position exactly where its name alone
  // would not choose it, and what is shown chooses it back.
  const char* shown[] = {"NOM", "GEOWD_CREA#2", "TEL", "GEOWD_CREA#4", "tel", "Geowd_free", "GEOWD_FREE"};
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(dbf::FieldChoiceText(fields, i), shown[i]);
    EXPECT_EQ(dbf::ChooseField(fields, dbf::FieldChoiceText(fields, i)).value_or(99), i);
  }
}

// NOM, then two fields that a writer cut to the same ten characters, then
// TEL: the run on the second GEOWD_CREA, by NAME#N as the command line
// gives it and by position as the window does, changes that field's first
// bytes and the date, nothing else; the undo finds that field again.
TEST(FieldChoiceTest, ARunOnTheSecondOfTwoSameNamedFieldsChangesThatFieldOnly) {
  dbf_writer::TableDesign design;
  design.fields = {{"NOM", 'C', 6}, {"GEOWD_CREA", 'C', 8}, {"GEOWD_CREA", 'C', 8}, {"TEL", 'C', 4}};
  const std::vector<dbf_writer::Record> records = {{{"DUPONT", "01012001", "02022002", "0145"}, false},
                                                   {{"MARTIN", "03032003", "04042004", "0146"}, true},
                                                   {{"DURAND", "15052005", "06062006", "0147"}, false}};
  test_support::ScratchDir dir;
  const dbf_test::ScopedStateFolder state;
  const uint32_t header = dbf_writer::HeaderLength(design);
  const uint32_t length = dbf_writer::RecordLength(design);
  const uint32_t second = dbf_writer::FieldOffset(design, 2);
  struct Way {
    const char* name;
    std::string field;
    std::optional<size_t> index;
  } ways[] = {{"by NAME#N", "GEOWD_CREA#3", std::nullopt}, {"by position", "GEOWD_CREA", 2}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const auto path = dbf_test::WriteTable(dir / "t.dbf", design, records);
    const std::string before = ReadBytes(path);
    dbf::PrefixWalkRequest request{path, way.field};
    request.digits = {"0", "9"};
    request.fieldIndex = way.index;
    const auto report = dbf::RunPrefixWalk(request, {});
    ASSERT_EQ(report.end, dbf::WalkEnd::Completed) << (report.error ? report.error->message : "");
    EXPECT_EQ(report.changed, 3);
    std::string expected = before;
    for (uint32_t r = 0; r < 3; ++r) expected[header + r * length + second] = '9';
    std::string after = ReadBytes(path);
    after.replace(1, 3, expected.substr(1, 3));
    EXPECT_EQ(after, expected) << test_support::DescribeDifferences(expected, after);

    const auto undone = dbf::UndoLastRun(path);
    ASSERT_EQ(undone.end, dbf::UndoEnd::Done) << (undone.error ? undone.error->message : "");
    EXPECT_EQ(ReadBytes(path), before);
  }
  // The bare name chooses neither, and the table is left as it was.
  const auto path = dbf_test::WriteTable(dir / "t.dbf", design, records);
  const std::string before = ReadBytes(path);
  dbf::PrefixWalkRequest bare{path, "GEOWD_CREA"};
  bare.digits = {"0", "9"};
  const auto refused = dbf::RunPrefixWalk(bare, {});
  EXPECT_EQ(refused.end, dbf::WalkEnd::Refused);
  ASSERT_TRUE(refused.error);
  EXPECT_NE(refused.error->message.find("(n° 2 et n° 3)"), std::string::npos) << refused.error->message;
  // A position that no longer bears the name listed is refused too.
  dbf::PrefixWalkRequest moved{path, "GEOWD_CREA"};
  moved.digits = {"0", "9"};
  moved.fieldIndex = 3;
  const auto stale = dbf::RunPrefixWalk(moved, {});
  EXPECT_EQ(stale.end, dbf::WalkEnd::Refused);
  ASSERT_TRUE(stale.error);
  EXPECT_EQ(
      stale.error->message,
      "Le champ n° 4 de la table n'est plus « GEOWD_CREA » : la table a changé depuis que ses champs ont été lus.");
  EXPECT_EQ(ReadBytes(path), before);
}

}  // namespace
