// The journal's bytes: what is encoded reads back the same, and a damaged
// journal is refused with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/journal_format.h"

namespace {

using namespace dbf::journal;

RunDescription SomeRun() {
  RunDescription run;
  run.tablePath = "/home/léa/annuaires/ANNUAIRE.DBF";
  run.identity = {0x0102030405060708ull, 0xFFFFFFFFFFFFFFFFull, 123456789012ull};
  run.recordCount = 5'000'000;
  run.fieldName = "TEL";
  run.fieldOffset = 46;
  run.fieldWidth = 300;
  run.dateBefore = {95, 7, 26};
  return run;
}

std::string Encode(const RunDescription& run, const std::vector<Change>& changes, std::optional<DateBytes> date) {
  std::string bytes = EncodeStart(run);
  ChangeEncoder encoder;
  for (const Change& change : changes) encoder.Add(change, bytes);
  encoder.End(date, bytes);
  bytes[kStateOffset] = kEnded;
  return bytes;
}

std::vector<Change> ReadAll(const Journal& journal) {
  std::vector<Change> changes;
  ChangeReader reader(journal.changes);
  while (auto change = reader.Next()) changes.push_back(*change);
  return changes;
}

TEST(JournalFormat, ChangesReadBackAsTheyWereWritten) {
  const std::vector<Change> changes = {
      {1, '0', '7'},
      {2, '0', '7'},
      {130, '0', '7'},  // a gap of more than one varint byte
      {131, '1', '7'},
      {4'999'999, '0', '\0'},       // the pair changes; a NUL is a byte like another
      {5'000'000, '0', '7', true},  // in a write that failed
  };
  const std::string bytes = Encode(SomeRun(), changes, DateBytes{126, 12, 23});
  auto journal = DecodeJournal(bytes);
  ASSERT_TRUE(journal) << journal.error().message;
  EXPECT_TRUE(journal->ended);
  EXPECT_EQ(journal->run, SomeRun());
  EXPECT_EQ(journal->count, 6);
  EXPECT_EQ(journal->dateAfter, (DateBytes{126, 12, 23}));
  EXPECT_EQ(ReadAll(*journal), changes);
}

TEST(JournalFormat, ARecordCostsOneByteWhileThePairStaysAndTheGapsAreShort) {
  std::vector<Change> changes;
  for (int64_t record = 1; record <= 100'000; record += 2) changes.push_back({record, '0', '7'});
  const size_t empty = Encode(SomeRun(), {}, std::nullopt).size();
  // Beside one byte a record: the pair's control, and a count of 50000 in
  // three varint bytes instead of one.
  EXPECT_EQ(Encode(SomeRun(), changes, std::nullopt).size() - empty, changes.size() + 4 + 2);
}

TEST(JournalFormat, AJournalLeftRunningIsNotEndedAndKeepsItsDescription) {
  std::string bytes = EncodeStart(SomeRun());
  ChangeEncoder encoder;
  encoder.Add({1, '0', '7'}, bytes);
  bytes.pop_back();  // cut anywhere: a killed run stops where it stops
  auto journal = DecodeJournal(bytes);
  ASSERT_TRUE(journal) << journal.error().message;
  EXPECT_FALSE(journal->ended);
  EXPECT_EQ(journal->run, SomeRun());
}

TEST(JournalFormat, DamageIsRefusedWithItsReason) {
  const std::string good = Encode(SomeRun(), {{3, '0', '7'}, {9, '0', '7'}}, std::nullopt);
  const size_t changes = good.size() - 13;  // the pair (4 bytes), 2 changes, the end (7)
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"not a journal", "PK\3\4" + good.substr(4), "ce n'est pas un journal de Korvane"},
      {"empty", "", "ce n'est pas un journal de Korvane"},
      {"unknown state", good.substr(0, kStateOffset) + "X" + good.substr(kStateOffset + 1), "état inconnu"},
      {"head cut short", good.substr(0, 40), "en-tête tronqué"},
      {"end missing", good.substr(0, good.size() - 7), "il s'arrête au milieu d'une entrée"},
      {"bytes after the end", good + "x", "sa fin est incomplète"},
      {"count that does not match", good.substr(0, good.size() - 5) + "\x03" + good.substr(good.size() - 4),
       "il ne compte pas ses enregistrements"},
      {"unknown control", good.substr(0, changes) + std::string("\0Z", 2) + good.substr(changes), "entrée inconnue"},
      {"record before its pair", good.substr(0, changes) + "\x01" + good.substr(changes),
       "un enregistrement précède ses octets"},
      {"record beyond the table", Encode(SomeRun(), {{5'000'001, '0', '7'}}, std::nullopt),
       "numéro d'enregistrement invalide"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto journal = DecodeJournal(c.bytes);
    ASSERT_FALSE(journal);
    EXPECT_EQ(journal.error().kind, dbf::ErrorKind::Journal);
    EXPECT_EQ(journal.error().message,
              std::string("Le journal de la dernière transformation est abîmé (") + c.reason + ").");
  }
}

// A plan's records handed over in groups (AddBytes) are encoded byte for
// byte as one at a time (AddByte): across the payloads' bound, around gaps
// of one varint byte and more, and when the pair changes between groups.
TEST(JournalFormat, RecordsAddedInGroupsEncodeAsOneAtATime) {
  struct Planned {
    int64_t record;
    char before;
  };
  std::vector<Planned> planned;
  const int64_t gaps[] = {1, 1, 2, 1, 127, 1, 128, 3, 1, 129, 300, 1, 70'000, 1, 1, 5};
  int64_t record = 0;
  for (size_t i = 0; i < 200'000; ++i) {
    record += gaps[(i * 7 + i / 13) % std::size(gaps)];
    // Another pair for a stretch in the middle.
    planned.push_back({record, i >= 90'000 && i < 90'500 ? '1' : '0'});
  }

  EntryEncoder one, grouped;
  for (const Planned& p : planned) one.AddByte(p.record, p.before, '9');
  size_t at = 0;
  for (size_t group = 0; at < planned.size(); ++group) {
    // Groups of 1 to 300 records, each of one pair.
    size_t size = std::min<size_t>(1 + (group * 37) % 300, planned.size() - at);
    size_t same = 1;
    while (same < size && planned[at + same].before == planned[at].before) ++same;
    size = same;
    grouped.AddBytes(
        size, [&](size_t k) { return planned[at + k].record; }, planned[at].before, '9');
    at += size;
  }
  EXPECT_EQ(grouped.Count(), one.Count());
  const std::vector<std::string> payloads = grouped.Take();
  ASSERT_EQ(payloads, one.Take());
  ASSERT_GT(payloads.size(), 2u);

  size_t next = 0;
  for (const std::string& payload : payloads) {
    EntryReader reader(payload);
    while (auto entry = reader.Next()) {
      ASSERT_LT(next, planned.size());
      EXPECT_EQ(entry->record, planned[next].record);
      EXPECT_EQ(entry->before, std::string_view(&planned[next].before, 1));
      ++next;
    }
    EXPECT_FALSE(reader.Broken());
  }
  EXPECT_EQ(next, planned.size());
}

}  // namespace
