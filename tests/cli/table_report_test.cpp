/*
 * Checks how the end of a walk is put into words. The tests build walk reports by hand, pass them
 * to DescribeWalk with a table name and the simulation flag, and compare the done flag and both
 * texts exactly. No table is opened, so wording, plurals and tense are tested apart from the
 * engine. Report makes the base value, and NotFitting adds the records whose text would not fit.
 */
#include "cli/table_report.h"

#include <gtest/gtest.h>

namespace {

// The record count stays 10 whatever was visited, so the two numbers can be told apart: 6 visited
// must read as 6 "sur 10". The singulars case visits 1 and still expects "1 enregistrement
// parcouru", so a completed line counts the visited records.
dbf::PrefixWalkReport Report(dbf::WalkEnd end, int64_t visited, int64_t changed) {
  dbf::PrefixWalkReport report;
  report.end = end;
  report.recordCount = 10;
  report.visited = visited;
  report.changed = changed;
  // Only these two ends carry an error, whose message opens the expected text; the others leave it
  // unset.
  if (end == dbf::WalkEnd::Refused || end == dbf::WalkEnd::Failed) {
    report.error = dbf::Error{dbf::ErrorKind::Io, "La lecture a échoué"};
  }
  return report;
}

// Only a walk that visited every record counts as done, and only its line
// goes to the output stream: a failure never reads like a result.
TEST(TableReport, OnlyACompletedWalkIsDoneAndReportedOnTheOutput) {
  // The rows also fix the grammar: 0 and 1 take the singular, and a simulation turns "modifié"
  // into "serait modifié".
  struct Case {
    const char* name;
    dbf::PrefixWalkReport report;
    bool simulate;
    bool done;
    std::string out, err;
  } cases[] = {
      {"done", Report(dbf::WalkEnd::Completed, 10, 4), false, true,
       "T.DBF : 10 enregistrements parcourus, 4 modifiés\n", ""},
      {"singulars", Report(dbf::WalkEnd::Completed, 1, 0), false, true,
       "T.DBF : 1 enregistrement parcouru, 0 modifié\n", ""},
      {"simulated", Report(dbf::WalkEnd::Completed, 10, 1), true, true,
       "T.DBF : 10 enregistrements parcourus, 1 serait modifié (simulation : rien n'a été écrit)\n", ""},
      {"interrupted", Report(dbf::WalkEnd::Interrupted, 6, 2), false, false, "",
       "T.DBF : interrompu après 6 enregistrements sur 10, 2 modifiés et enregistrés ; relancez la "
       "même commande pour terminer\n"},
      {"refused", Report(dbf::WalkEnd::Refused, 0, 0), false, false, "",
       "T.DBF : La lecture a échoué. La table n'a pas été modifiée.\n"},
      {"failed", Report(dbf::WalkEnd::Failed, 3, 1), false, false, "",
       "T.DBF : La lecture a échoué. La transformation n'est pas terminée : arrêtée après 3 "
       "enregistrements sur 10.\n"},
  };
  for (const Case& c : cases) {
    const cli::TableOutcome outcome = cli::DescribeWalk("T.DBF", c.report, c.simulate);
    EXPECT_EQ(outcome.done, c.done) << c.name;
    EXPECT_EQ(outcome.out, c.out) << c.name;
    EXPECT_EQ(outcome.err, c.err) << c.name;
  }
}

TEST(TableReport, AnOutdatedIndexIsNamedOnTheErrorStream) {
  dbf::PrefixWalkReport report = Report(dbf::WalkEnd::Completed, 10, 4);
  // A stale index is a warning: done stays true though the error text is not empty, so that text
  // alone does not mean failure.
  report.indexOutOfDate = true;
  const cli::TableOutcome outcome = cli::DescribeWalk("T.DBF", report, false);
  EXPECT_TRUE(outcome.done);
  EXPECT_EQ(outcome.err,
            "T.DBF : l'index de cette table ne correspond plus à ses données ; il doit être "
            "reconstruit par le programme qui l'utilise\n");
}

}  // namespace

namespace {

dbf::PrefixWalkReport NotFitting(int64_t count) {
  dbf::PrefixWalkReport report = Report(dbf::WalkEnd::Completed, 100, 3);
  report.notFitting = count;
  // Even numbers make the message quote this list rather than count from 1: a count of 2 gives
  // records 2 and 4. The list is as long as notFitting says.
  for (int64_t i = 1; i <= count; ++i) report.notFittingRecords.push_back(2 * i);
  return report;
}

TEST(TableReport, RecordsThatDoNotFitAreCountedOnTheResultAndNamedOnTheErrorStream) {
  // With 22 records the message names the first twenty, 2 to 40, and sums up 42 and 44 as "et 2
  // autres".
  struct Case {
    const char* name;
    dbf::PrefixWalkReport report;
    bool simulate;
    std::string out, err;
  } cases[] = {
      {"one, run", NotFitting(1), false, "T.DBF : 100 enregistrements parcourus, 3 modifiés, 1 ne tient pas\n",
       "T.DBF : 1 enregistrement commence par l'ancien préfixe mais son texte ne tiendrait pas dans le champ avec "
       "le nouveau, faute de blancs en fin de champ ; il est laissé tel quel : n° 2\n"},
      {"two, simulated", NotFitting(2), true,
       "T.DBF : 100 enregistrements parcourus, 3 seraient modifiés, 2 ne tiendraient pas (simulation : rien n'a "
       "été écrit)\n",
       "T.DBF : 2 enregistrements commencent par l'ancien préfixe mais leur texte ne tiendrait pas dans le champ "
       "avec le nouveau, faute de blancs en fin de champ ; ils seraient laissés tels quels : n° 2, 4\n"},
      {"more than a line names", NotFitting(22), false,
       "T.DBF : 100 enregistrements parcourus, 3 modifiés, 22 ne tiennent pas\n",
       "T.DBF : 22 enregistrements commencent par l'ancien préfixe mais leur texte ne tiendrait pas dans le champ "
       "avec le nouveau, faute de blancs en fin de champ ; ils sont laissés tels quels : n° 2, 4, 6, 8, 10, 12, "
       "14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40 et 2 autres (--simulation --details les montre "
       "tous)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const cli::TableOutcome outcome = cli::DescribeWalk("T.DBF", c.report, c.simulate);
    // Records left as they are do not make the run unfinished, simulated or not.
    EXPECT_TRUE(outcome.done);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
  }
}

}  // namespace
