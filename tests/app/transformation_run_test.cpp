// The transformation run through TransfererClick, offscreen, on tables
// written by the fixture writer: each result byte-compared with the table
// before and read back by shapelib; what the window shows observed from
// inside the run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/principal.h"
#include "app/result_line.h"
#include "app/run_messages.h"
#include "expected_run.h"
#include "feedback/tneatometer.h"
#include "other_process.h"
#include "tests/support/peer_table.h"
#include "platform/hint_text.h"
#include "platform/tbutton.h"
#include "platform/tdirectory_list_box.h"
#include "platform/tdrive_combo_box.h"
#include "platform/tfile_list_box.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/scratch_dir.h"
#include "tools/dbf_writer.h"
#include "tools/test_env.h"

namespace fs = std::filesystem;
using test_support::FileSnapshot;
using test_support::PeerRecord;
using test_support::ReadFieldWithShapelib;
using test_support::ScratchDir;
using test_support::Snapshot;

namespace {

constexpr size_t kTelField = 1;
constexpr uint32_t kTelWidth = 10;
// The records of the directory table that a block holds in the runs that
// set small blocks (RunTest::InSmallBlocks).
constexpr int kBlockRecords = 5;

// NOM, TEL, VILLE: the numbers sit between two fields that must not move.
dbf_writer::TableDesign DirectoryDesign(uint32_t telWidth = kTelWidth, char telType = 'C') {
  dbf_writer::TableDesign design;
  design.fields = {{"NOM", 'C', 8, 0}, {"TEL", telType, telWidth, 0}, {"VILLE", 'C', 8, 0}};
  return design;
}

struct Number {
  std::string tel;
  bool deleted = false;
};

std::vector<dbf_writer::Record> DirectoryRecords(const std::vector<Number>& numbers) {
  std::vector<dbf_writer::Record> records;
  for (size_t i = 0; i < numbers.size(); ++i) {
    records.push_back({{"NOM" + std::to_string(i), numbers[i].tel, "VILLE" + std::to_string(i)}, numbers[i].deleted});
  }
  return records;
}

std::string Padded(const std::string& text, size_t width = kTelWidth) {
  return text + std::string(width - text.size(), ' ');
}

// What the window showed at one moment of a run, seen from inside it.
struct Moment {
  qint64 visited;
  int32_t completed;
  int32_t total;
  bool meterVisible;
  bool transfererEnabled;
  bool quitterEnabled;
  bool waitCursor;
  bool anyChoiceEnabled;  // drive, directory, file, field or digit list
};

// The window, shown offscreen, on a scratch directory.
class RunTest : public ::testing::Test {
 protected:
  RunTest() {
    window.SetRunEnvironment(&env);
    window.DirectoryListBox1->SetDirectory(dir.Path());
    window.show();
  }

  // The window's runs go in blocks of kBlockRecords records of the
  // directory table, so that a table of a few records crosses block edges.
  void InSmallBlocks() {
    window.SetRunBlockBytes(static_cast<size_t>(kBlockRecords) * dbf_writer::RecordLength(DirectoryDesign()));
  }

  fs::path WriteTable(const std::string& name, const dbf_writer::TableDesign& design,
                      const std::vector<dbf_writer::Record>& records) {
    const fs::path path = dir / name;
    EXPECT_TRUE(dbf_writer::WriteFile(path, dbf_writer::EncodeTable(design, records)));
    test_support::AgeModificationTime(path);
    window.FileListBox1->Update();
    return path;
  }

  // Lists the table as a click would and chooses the field and the digits.
  void Choose(const std::string& table, const QString& field, int before = 0, int after = 7) {
    ASSERT_TRUE(window.FileListBox1->SelectFile(table)) << table;
    window.ListeChamps->setCurrentIndex(window.ListeChamps->findText(field));
    ASSERT_EQ(window.ListeChamps->currentText(), field);
    window.PrefixeAvant->setCurrentIndex(before);
    window.PrefixeApres->setCurrentIndex(after);
  }

  std::vector<QWidget*> ChoiceControls() {
    return {window.DriveComboBox1, window.DirectoryListBox1, window.FileListBox1,
            window.ListeChamps,    window.PrefixeAvant,      window.PrefixeApres};
  }
  bool AnyChoiceEnabled() {
    for (QWidget* control : ChoiceControls()) {
      if (control->isEnabled()) return true;
    }
    return false;
  }

  // Clicks Transformer; `inside` runs each time the run lets events run.
  std::vector<Moment> Run(const std::function<void(qint64)>& inside = {}) {
    std::vector<Moment> moments;
    const QMetaObject::Connection probe = QObject::connect(&window, &TPrincipal::Progressed, [&](qint64 visited) {
      const QCursor* cursor = QGuiApplication::overrideCursor();
      moments.push_back({visited, window.Progression->Completed(), window.Progression->Total(),
                         window.Progression->isVisible(), window.Transferer->isEnabled(), window.Quitter->isEnabled(),
                         cursor != nullptr && cursor->shape() == Qt::WaitCursor, AnyChoiceEnabled()});
      if (inside) inside(visited);
    });
    window.TransfererClick();
    QObject::disconnect(probe);
    return moments;
  }

  // The window given back after a run: meter hidden, cursor restored, both
  // buttons and every list enabled.
  void ExpectWindowGivenBack() {
    for (QWidget* control : ChoiceControls()) EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_FALSE(window.Progression->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window.Transferer->isEnabled());
    EXPECT_TRUE(window.Quitter->isEnabled());
    EXPECT_FALSE(window.Running());
  }

  ScratchDir dir;
  RecordingReporter reporter;
  ScopedReporter scoped{reporter};
  test_env::TestEnv env;  // the window's runs go through it; it outlives the window
  TPrincipal window{96};
};

struct RunCase {
  const char* name;
  std::vector<Number> numbers;
  int before;
  int after;
  std::vector<std::string> expected;  // TEL of each record after the run
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class RunCaseTest : public RunTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunCaseTest, RewritesOnlyTheLeadingDigitOfMatchingRecords) {
  const RunCase& c = GetParam();
  const dbf_writer::TableDesign design = DirectoryDesign();
  const fs::path table = WriteTable("annuaire.dbf", design, DirectoryRecords(c.numbers));
  const FileSnapshot before = Snapshot(table);
  Choose("annuaire.dbf", "TEL", c.before, c.after);

  const std::vector<Moment> moments = Run();

  // From inside: the meter counts every record from 0, shown, with both
  // buttons disabled and the wait cursor up.
  const int n = static_cast<int>(c.numbers.size());
  ASSERT_EQ(moments.size(), static_cast<size_t>(n + 1));
  for (int i = 0; i <= n; ++i) {
    SCOPED_TRACE("moment " + std::to_string(i));
    EXPECT_EQ(moments[i].visited, i);
    EXPECT_EQ(moments[i].completed, i);
    EXPECT_EQ(moments[i].total, n == 0 ? 1 : n) << "a total of 0 is held as 1";
    EXPECT_TRUE(moments[i].meterVisible);
    EXPECT_FALSE(moments[i].transfererEnabled);
    EXPECT_FALSE(moments[i].quitterEnabled);
    EXPECT_TRUE(moments[i].waitCursor);
    EXPECT_FALSE(moments[i].anyChoiceEnabled) << "the lists are frozen during the run";
  }
  ExpectWindowGivenBack();
  EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.messages.join('\n').toStdString();
  EXPECT_TRUE(reporter.warnings.isEmpty());

  const ExpectedRun expected = ExpectedAfterRun(before.bytes, design, kTelField, static_cast<char>('0' + c.before),
                                                static_cast<char>('0' + c.after));
  const FileSnapshot after = Snapshot(table);
  // A match whose digit stays the same changes no byte: nothing is written.
  if (expected.matched == 0 || c.before == c.after) {
    EXPECT_EQ(after, before) << "a table with nothing to change is not written";
  } else {
    EXPECT_EQ(after.bytes, expected.bytes) << test_support::DescribeDifferences(expected.bytes, after.bytes);
  }

  std::vector<PeerRecord> peer;
  for (size_t i = 0; i < c.expected.size(); ++i) peer.push_back({Padded(c.expected[i]), c.numbers[i].deleted});
  EXPECT_EQ(ReadFieldWithShapelib(table, "TEL"), peer);
  EXPECT_TRUE(AnotherProcessCanOpen(table)) << "the table is closed after the run";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunCaseTest,
    ::testing::Values(
        RunCase{"zero_one_four_and_blanks_become_seven_one_four_and_the_same_blanks", {{"014"}}, 0, 7, {"714"}},
        RunCase{"one_zero_four_is_untouched", {{"104"}}, 0, 7, {"104"}},
        RunCase{"an_all_blank_field_is_untouched", {{""}}, 0, 7, {""}},
        RunCase{"a_leading_blank_is_untouched", {{" 014"}}, 0, 7, {" 014"}},
        RunCase{"a_directory_of_mixed_numbers",
                {{"0145"}, {"104"}, {""}, {" 01"}, {"0"}, {"7014"}, {"0000000000"}},
                0,
                7,
                {"7145", "104", "", " 01", "7", "7014", "7000000000"}},
        RunCase{"other_digits", {{"3301"}, {"0301"}, {"33"}}, 3, 9, {"9301", "0301", "93"}},
        RunCase{"old_digit_equal_to_new_changes_nothing", {{"014"}, {"104"}}, 0, 0, {"014", "104"}},
        RunCase{"deleted_records_are_rewritten", {{"014", true}, {"024"}, {"034", true}}, 0, 7, {"714", "724", "734"}},
        RunCase{"an_empty_table", {}, 0, 7, {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(RunTest, ANumericFieldMatchesOnlyWhenItsValueFillsTheWidth) {
  const dbf_writer::TableDesign design = DirectoryDesign(5, 'N');
  const fs::path table = WriteTable("annuaire.dbf", design, DirectoryRecords({{"12345"}, {"42"}, {"1"}}));
  const std::string before = test_support::ReadBytes(table);
  Choose("annuaire.dbf", "TEL", 1, 7);
  Run();
  EXPECT_EQ(test_support::ReadBytes(table), ExpectedAfterRun(before, design, kTelField, '1', '7').bytes);
  EXPECT_EQ(ReadFieldWithShapelib(table, "TEL"),
            (std::vector<PeerRecord>{{"72345", false}, {"   42", false}, {"    1", false}}));
}

// Two fields that their writer cut to one name: the list holds each once,
// by its place, and the run on the second changes that field alone.
TEST_F(RunTest, TheSecondOfTwoFieldsOfOneNameIsTheOneChanged) {
  dbf_writer::TableDesign design;
  design.fields = {{"NOM", 'C', 8, 0}, {"TEL", 'C', 10, 0}, {"TEL", 'C', 10, 0}, {"VILLE", 'C', 8, 0}};
  const fs::path table = WriteTable("annuaire.dbf", design,
                                    {{{"DUPONT", "0145", "0299", "PARIS"}, false},
                                     {{"MARTIN", "0146", "4523", "LYON"}, true},
                                     {{"DURAND", "0147", "0388", "NICE"}, false}});
  const std::string before = test_support::ReadBytes(table);
  Choose("annuaire.dbf", "TEL#3");
  QStringList items;
  for (int i = 0; i < window.ListeChamps->count(); ++i) items << window.ListeChamps->itemText(i);
  EXPECT_EQ(items, (QStringList{"NOM", "TEL#2", "TEL#3", "VILLE"}));
  Run();
  ExpectWindowGivenBack();
  EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.messages.join('\n').toStdString();
  const ExpectedRun expected = ExpectedAfterRun(before, design, 2, '0', '7');
  EXPECT_EQ(expected.matched, 2);
  const std::string after = test_support::ReadBytes(table);
  EXPECT_EQ(after, expected.bytes) << test_support::DescribeDifferences(expected.bytes, after);
}

TEST_F(RunTest, NoFileSelectedChangesNothingAndLeavesOnlyQuitterEnabled) {
  const fs::path table = WriteTable("annuaire.dbf", DirectoryDesign(), DirectoryRecords({{"014"}}));
  Choose("annuaire.dbf", "TEL");
  const FileSnapshot before = Snapshot(table);
  fs::create_directory(dir / "sous");
  window.DirectoryListBox1->SetDirectory(dir / "sous");
  ASSERT_TRUE(window.FileListBox1->FileName().empty());

  EXPECT_FALSE(window.Transferer->isEnabled()) << "no table, nothing to run";
  EXPECT_TRUE(Run().empty()) << "the meter never moved";
  EXPECT_FALSE(window.Transferer->isEnabled());
  EXPECT_TRUE(window.Quitter->isEnabled());
  EXPECT_FALSE(window.Running());
  EXPECT_EQ(window.Progression->PaintCount(), 0) << "the meter was never shown";
  EXPECT_EQ(Snapshot(table), before);
  EXPECT_TRUE(reporter.messages.isEmpty());
}

TEST_F(RunTest, ATableGoneSinceItWasListedChangesNothingAndSaysNothing) {
  const fs::path table = WriteTable("annuaire.dbf", DirectoryDesign(), DirectoryRecords({{"014"}}));
  Choose("annuaire.dbf", "TEL");
  fs::remove(table);
  EXPECT_TRUE(Run().empty());
  ExpectWindowGivenBack();
  EXPECT_FALSE(fs::exists(table));
  EXPECT_TRUE(reporter.messages.isEmpty());
}

TEST_F(RunTest, ARunOrAnUndoForWhichNoThreadStartsSaysSoAndLeavesTableAndWindowAsTheyWere) {
  const fs::path table = WriteTable("annuaire.dbf", DirectoryDesign(), DirectoryRecords({{"014"}, {"025"}}));
  Choose("annuaire.dbf", "TEL");
  const FileSnapshot before = Snapshot(table);
  auto startsNone = [](QThread&) {};
  auto saidNotStarted = [&](int count) {
    ASSERT_EQ(reporter.messages.size(), count);
    EXPECT_TRUE(reporter.messages.back().contains(QStringLiteral("n'a pas pu démarrer")));
    EXPECT_TRUE(reporter.messages.back().contains(QStringLiteral("annuaire.dbf")));
  };
  window.SetThreadStarter(startsNone);
  EXPECT_TRUE(Run().empty()) << "the meter never moved";
  EXPECT_EQ(Snapshot(table), before);
  saidNotStarted(1);
  ExpectWindowGivenBack();

  // The run made once threads start; its undo meets none.
  window.SetThreadStarter({});
  Run();
  const FileSnapshot run = Snapshot(table);
  ASSERT_NE(run, before);
  window.SetThreadStarter(startsNone);
  window.AnnulerClick();
  EXPECT_EQ(Snapshot(table), run);
  saidNotStarted(2);
  ExpectWindowGivenBack();
}

TEST_F(RunTest, AFieldWiderThan65KeepsItsTail) {
  const dbf_writer::TableDesign design = DirectoryDesign(100);
  std::string wide;
  for (int i = 0; i < 100; ++i) wide.push_back(static_cast<char>('0' + i % 10));  // no blank: every byte shows
  const fs::path table = WriteTable("annuaire.dbf", design, DirectoryRecords({{wide}, {"0" + std::string(99, 'x')}}));
  const std::string before = test_support::ReadBytes(table);
  Choose("annuaire.dbf", "TEL");
  Run();
  EXPECT_EQ(test_support::ReadBytes(table), ExpectedAfterRun(before, design, kTelField, '0', '7').bytes);
  EXPECT_EQ(ReadFieldWithShapelib(table, "TEL"),
            (std::vector<PeerRecord>{{"7" + wide.substr(1), false}, {"7" + std::string(99, 'x'), false}}));
}

TEST_F(RunTest, AZeroByteInsideTheFieldIsKeptAndOnlyTheFirstByteChanges) {
  const dbf_writer::TableDesign design = DirectoryDesign();
  const std::string withZero(
      "01\0"
      "23456\0"
      "8",
      kTelWidth);
  const fs::path table = WriteTable("annuaire.dbf", design, DirectoryRecords({{withZero}}));
  const std::string before = test_support::ReadBytes(table);
  Choose("annuaire.dbf", "TEL");
  Run();
  EXPECT_EQ(test_support::ReadBytes(table), ExpectedAfterRun(before, design, kTelField, '0', '7').bytes);
  EXPECT_EQ(ReadFieldWithShapelib(table, "TEL"), (std::vector<PeerRecord>{{"7" + withZero.substr(1), false}}));
}

// As a user would try it: a key on the digit list and a click on another
// table while the run goes on. Both lists are disabled, so neither reaches
// them, and the run is the one chosen at the click.
TEST_F(RunTest, ADigitChangeAndATableClickDuringARunAreRefusedAndTheRunIsTheOneClicked) {
  const dbf_writer::TableDesign design = DirectoryDesign();
  std::vector<Number> numbers;
  for (int i = 0; i < 300; ++i) numbers.push_back({i % 3 == 0 ? "104" : "014"});
  const fs::path table = WriteTable("annuaire.dbf", design, DirectoryRecords(numbers));
  dbf_writer::TableDesign other;
  other.fields = {{"CODE", 'C', 4, 0}};
  WriteTable("clients.dbf", other, {});
  Choose("annuaire.dbf", "TEL", 0, 7);
  const std::string before = test_support::ReadBytes(table);
  const int clientsRow = window.FileListBox1->findItems(QStringLiteral("clients.dbf"), Qt::MatchExactly).isEmpty()
                             ? -1
                             : window.FileListBox1->row(
                                   window.FileListBox1->findItems(QStringLiteral("clients.dbf"), Qt::MatchExactly)[0]);
  ASSERT_GE(clientsRow, 0);

  int attempts = 0;
  Run([&](qint64 visited) {
    if (visited == 0 || visited % 60 != 0) return;
    ++attempts;
    QTest::keyClick(window.PrefixeApres, Qt::Key_Down);
    QTest::keyClick(window.PrefixeAvant, Qt::Key_Up);
    const QRect item = window.FileListBox1->visualItemRect(window.FileListBox1->item(clientsRow));
    QTest::mouseClick(window.FileListBox1->viewport(), Qt::LeftButton, {}, item.center());
  });
  EXPECT_GT(attempts, 0);
  EXPECT_EQ(window.PrefixeAvant->currentText(), "0");
  EXPECT_EQ(window.PrefixeApres->currentText(), "7");
  EXPECT_EQ(window.FileListBox1->FileName(), table) << "the click on the other table never reached the list";
  EXPECT_EQ(window.ListeChamps->currentText(), "TEL");
  EXPECT_EQ(test_support::ReadBytes(table), ExpectedAfterRun(before, design, kTelField, '0', '7').bytes);
  EXPECT_EQ(window.RunResult(), QStringLiteral("annuaire.dbf : 200 numéros changés sur 300. Ctrl+Z pour annuler."));
  ExpectWindowGivenBack();

  // Once the run is over the same key reaches the list again.
  window.PrefixeApres->setFocus();
  QTest::keyClick(window.PrefixeApres, Qt::Key_Down);
  EXPECT_EQ(window.PrefixeApres->currentText(), "8");
}

// The run disables the control that has the focus (Transformer, which Alt+T
// and a click focus), and Qt moves the focus on, to Quitter: given back,
// the window puts it back where it was, so that the Return or Space of a
// user of the keyboard after a run does not quit.
TEST_F(RunTest, AfterARunTheFocusIsBackWhereItWas) {
  WriteTable("annuaire.dbf", DirectoryDesign(), DirectoryRecords({{"014"}, {"104"}}));
  Choose("annuaire.dbf", "TEL", 0, 7);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  for (QWidget* focus : std::initializer_list<QWidget*>{window.Transferer, window.PrefixeApres, window.Quitter}) {
    SCOPED_TRACE(focus->objectName().toStdString());
    focus->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), focus);
    Run();
    ExpectWindowGivenBack();
    EXPECT_EQ(QApplication::focusWidget(), focus);
  }
}

// On a table of many records the window's events run at each percentage
// the meter shows, not after every record: twenty records a percent, so
// that events after every record would be ten times too many.
TEST_F(RunTest, ALongRunLetsEventsRunAtEachPercentNotAfterEveryRecord) {
  const int n = 2000;
  const fs::path table = WriteTable("annuaire.dbf", DirectoryDesign(),
                                    DirectoryRecords(std::vector<Number>(n, {"01"})));
  Choose("annuaire.dbf", "TEL");
  std::vector<int> percents;
  const std::vector<Moment> moments = Run([&](qint64) { percents.push_back(window.Progression->Percent()); });
  ASSERT_FALSE(moments.empty());
  EXPECT_EQ(moments.front().visited, 0);
  EXPECT_EQ(moments.back().visited, n) << "the last record moves the meter to 100 %";
  EXPECT_LT(moments.size(), static_cast<size_t>(n / 10));
  for (int percent = 0; percent <= 100; ++percent) {
    EXPECT_NE(std::find(percents.begin(), percents.end(), percent), percents.end()) << percent << " %";
  }
  for (size_t i = 1; i < moments.size(); ++i) ASSERT_LT(moments[i - 1].visited, moments[i].visited);
  EXPECT_EQ(ReadFieldWithShapelib(table, "TEL"), std::vector<PeerRecord>(n, {Padded("71"), false}));
}

TEST_F(RunTest, AChangeOfFieldOrDirectoryDuringTheRunDoesNotChangeIt) {
  const fs::path table = WriteTable("annuaire.dbf", DirectoryDesign(),
                                    DirectoryRecords(std::vector<Number>(4, {"01"})));
  Choose("annuaire.dbf", "TEL");
  fs::create_directory(dir / "sous");
  Run([&](qint64 visited) {
    if (visited != 1) return;
    window.ListeChamps->setCurrentIndex(0);
    window.DirectoryListBox1->SetDirectory(dir / "sous");
  });
  EXPECT_EQ(ReadFieldWithShapelib(table, "TEL"), std::vector<PeerRecord>(4, {Padded("71"), false}));
}

// Alt+F4 or the system menu during a run: the platform's close reaches the
// window, which keeps it until the run has closed its table; then the window
// closes and, being the last one, ends the event loop.
TEST_F(RunTest, ClosingTheWindowDuringARunWaitsForTheEndOfTheTable) {
  const int n = 50;
  const fs::path table = WriteTable("annuaire.dbf", DirectoryDesign(),
                                    DirectoryRecords(std::vector<Number>(n, {"01"})));
  Choose("annuaire.dbf", "TEL");
  ASSERT_NE(window.windowHandle(), nullptr);

  bool closedInside = true;
  qint64 closedAt = -1;
  qint64 visitedNow = 0;
  bool shownAfterClose = false;
  bool loopEnded = false;
  QTimer::singleShot(0, &window, [&] {
    Run([&](qint64 visited) {
      visitedNow = visited;
      // Queued: it reaches the window only through the events that the run
      // lets through between two records.
      if (visited == 3) {
        QTimer::singleShot(0, &window, [&] {
          closedAt = visitedNow;
          closedInside = window.windowHandle()->close();  // as the system asks it
        });
      }
      if (visited == 10) shownAfterClose = window.isVisible();
    });
  });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
  watchdog.start(30000);
  QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [&] { loopEnded = true; });
  const bool quitOnLast = QGuiApplication::quitOnLastWindowClosed();
  QGuiApplication::setQuitOnLastWindowClosed(true);
  const int exitCode = QCoreApplication::exec();
  QGuiApplication::setQuitOnLastWindowClosed(quitOnLast);

  EXPECT_EQ(exitCode, 0) << "the event loop ended by the window's close, not by the watchdog";
  EXPECT_TRUE(loopEnded);
  EXPECT_EQ(closedAt, 3) << "the close came through the events run after record 3";
  EXPECT_FALSE(closedInside) << "the close was kept for later";
  EXPECT_TRUE(shownAfterClose) << "the window stayed during the run";
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(ReadFieldWithShapelib(table, "TEL"), std::vector<PeerRecord>(n, {Padded("71"), false}))
      << "the run went on to the end of the table";
  EXPECT_TRUE(AnotherProcessCanOpen(table));
}

// What the user does while the end of a run holds the window (the sync that
// closes the table, long on a slow disk) meets the controls as they were
// then, disabled: a click on Transformer starts no second run, and Escape
// does not close the window once the run is done.
TEST_F(RunTest, AClickAndAnEscapeQueuedWhileTheTableClosesDoNothingLater) {
  const int n = 5;
  WriteTable("annuaire.dbf", DirectoryDesign(), DirectoryRecords(std::vector<Number>(n, {"01"})));
  Choose("annuaire.dbf", "TEL");
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  int runsStarted = 0;
  const QMetaObject::Connection starts = QObject::connect(&window, &TPrincipal::Progressed,
                                                          [&](qint64 visited) { runsStarted += visited == 0; });
  bool delivered = false;
  auto userActs = [&] {
    QTest::mouseClick(window.Transferer, Qt::LeftButton);
    QTest::keyClick(&window, Qt::Key_Escape);
    delivered = true;
  };
  Run([&](qint64 visited) {
    // Queued twice: the last pass of the run delivers only the first, so the
    // input itself is waiting while the table closes.
    if (visited == n) {
      QMetaObject::invokeMethod(
          &window, [&] { QMetaObject::invokeMethod(&window, userActs, Qt::QueuedConnection); }, Qt::QueuedConnection);
    }
  });
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  QObject::disconnect(starts);

  EXPECT_TRUE(delivered);
  EXPECT_EQ(runsStarted, 1) << "the click started a second run";
  EXPECT_TRUE(window.isVisible()) << "the Escape closed the window";
  EXPECT_EQ(window.RunResult(), QStringLiteral("annuaire.dbf : 5 numéros changés sur 5. Ctrl+Z pour annuler."));
  ExpectWindowGivenBack();
}

TEST_F(RunTest, QuitterCannotCloseTheWindowDuringARun) {
  WriteTable("annuaire.dbf", DirectoryDesign(), DirectoryRecords(std::vector<Number>(3, {"01"})));
  Choose("annuaire.dbf", "TEL");
  Run([&](qint64 visited) {
    if (visited == 1) window.Quitter->click();  // disabled: no click
  });
  EXPECT_TRUE(window.isVisible());
}

// The other table is listed as a click would list it, and the one being run
// is refused as held; neither lets a second run start inside the first.
TEST_F(RunTest, AListingDuringARunWorksButDoesNotEnableTransferer) {
  const fs::path table = WriteTable("annuaire.dbf", DirectoryDesign(),
                                    DirectoryRecords(std::vector<Number>(5, {"01"})));
  dbf_writer::TableDesign other;
  other.fields = {{"CODE", 'C', 4, 0}, {"PAYS", 'C', 4, 0}};
  WriteTable("clients.dbf", other, {});
  Choose("annuaire.dbf", "TEL");

  QStringList fieldsInside;
  bool enabledAfterOther = true;
  bool enabledAfterSame = true;
  Run([&](qint64 visited) {
    if (visited == 1) {
      EXPECT_TRUE(window.FileListBox1->SelectFile("clients.dbf"));
      for (int i = 0; i < window.ListeChamps->count(); ++i) fieldsInside.append(window.ListeChamps->itemText(i));
      enabledAfterOther = window.Transferer->isEnabled();
    }
    if (visited == 2) {
      EXPECT_TRUE(window.FileListBox1->SelectFile("annuaire.dbf"));
      enabledAfterSame = window.Transferer->isEnabled();
    }
  });

  EXPECT_EQ(fieldsInside, (QStringList{"CODE", "PAYS"}));
  EXPECT_FALSE(enabledAfterOther);
  EXPECT_FALSE(enabledAfterSame);
  ASSERT_EQ(reporter.messages.size(), 1) << "the table being run is held";
  EXPECT_TRUE(reporter.messages[0].contains(QString::fromStdString(table.native())));
  EXPECT_TRUE(reporter.messages[0].contains(QStringLiteral("déjà ouverte")));
  ExpectWindowGivenBack();
  EXPECT_EQ(ReadFieldWithShapelib(table, "TEL"), std::vector<PeerRecord>(5, {Padded("71"), false}));
}

// The run reads its digits once, when it starts: a listing nested in it
// must neither put its preset 0 and 7 in the lists in place of the digits
// the run uses, nor change what the run writes.
TEST_F(RunTest, AListingDuringARunKeepsTheDigitsOfTheRun) {
  const fs::path table = WriteTable("annuaire.dbf", DirectoryDesign(),
                                    DirectoryRecords({{"31"}, {"32"}, {"03"}, {"34"}, {"05"}}));
  dbf_writer::TableDesign other;
  other.fields = {{"CODE", 'C', 4, 0}};
  WriteTable("clients.dbf", other, {});
  Choose("annuaire.dbf", "TEL", 3, 5);

  Run([&](qint64 visited) {
    if (visited == 1) {
      EXPECT_TRUE(window.FileListBox1->SelectFile("clients.dbf"));
    }
  });

  EXPECT_EQ(window.PrefixeAvant->currentText(), "3");
  EXPECT_EQ(window.PrefixeApres->currentText(), "5");
  EXPECT_EQ(ReadFieldWithShapelib(table, "TEL"), (std::vector<PeerRecord>{{Padded("51"), false},
                                                                          {Padded("52"), false},
                                                                          {Padded("03"), false},
                                                                          {Padded("54"), false},
                                                                          {Padded("05"), false}}));
  ExpectWindowGivenBack();
}

// A run that cannot start: the window is given back, the table keeps every
// byte and its modification time, and one message names it and says why.
class RefusedRunTest : public RunTest {
 protected:
  void ExpectRefused(const fs::path& table, const FileSnapshot& before, const QString& reason) {
    EXPECT_TRUE(Run().empty()) << "the meter was never shown";
    ExpectWindowGivenBack();
    EXPECT_EQ(Snapshot(table), before) << "a refused run wrote to the table";
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_TRUE(reporter.messages[0].contains(QString::fromStdString(table.native()))) << "names the table";
    EXPECT_TRUE(reporter.messages[0].contains(reason)) << reporter.messages[0].toStdString();
    EXPECT_TRUE(reporter.warnings.isEmpty());
  }

  fs::path ListedTable() {
    const fs::path table = WriteTable("annuaire.dbf", DirectoryDesign(), DirectoryRecords({{"014"}, {"024"}}));
    Choose("annuaire.dbf", "TEL");
    return table;
  }
};

TEST_F(RefusedRunTest, ATableHeldByAnotherProcess) {
  const fs::path table = ListedTable();
  const HeldByAnotherProcess holder(table);
  ASSERT_TRUE(holder.Holding());
  ExpectRefused(table, Snapshot(table), QStringLiteral("déjà ouverte par un autre programme"));
}

TEST_F(RefusedRunTest, AFileThatIsNoLongerATable) {
  const fs::path table = ListedTable();
  test_support::WriteBytes(table, "Ceci n'est plus une table dBASE.\n");
  ExpectRefused(table, Snapshot(table), QStringLiteral("ne peut pas être ouvert"));
}

TEST_F(RefusedRunTest, ATableCutShortSinceItWasListed) {
  const fs::path table = ListedTable();
  std::string bytes = test_support::ReadBytes(table);
  bytes.resize(bytes.size() - 15);  // the last record lost half its bytes
  test_support::WriteBytes(table, bytes);
  ExpectRefused(table, Snapshot(table), QStringLiteral("ne peut pas être ouvert"));
}

TEST_F(RefusedRunTest, AFieldNoLongerInTheTable) {
  const fs::path table = ListedTable();
  dbf_writer::TableDesign other;
  other.fields = {{"NOM", 'C', 8, 0}, {"PORTABLE", 'C', 10, 0}};
  ASSERT_TRUE(dbf_writer::WriteFile(table, dbf_writer::EncodeTable(other, {{{"A", "014"}}})));
  ExpectRefused(table, Snapshot(table), QStringLiteral("« TEL »"));
}

// A field whose bytes are not text is listed as such and cannot start a run:
// the user learns it on choosing the field, not after clicking.
TEST_F(RunTest, AMemoFieldIsListedAsSuchAndCannotRun) {
  dbf_writer::TableDesign design;
  design.version = 0x83;  // dBASE III with a memo file
  design.fields = {{"NOM", 'C', 8, 0}, {"NOTES", 'M', 10, 0}};
  const fs::path table = WriteTable("annuaire.dbf", design, {{{"A", "0000000001"}}});
  test_support::WriteBytes(dir / "annuaire.dbt", std::string(1024, '\0'));
  const FileSnapshot before = Snapshot(table);
  ASSERT_TRUE(window.FileListBox1->SelectFile("annuaire.dbf"));
  EXPECT_EQ(window.ListeChamps->itemText(1), QStringLiteral("NOTES (mémo)"));
  EXPECT_TRUE(window.Transferer->isEnabled()) << "NOM, the first field, is text";
  window.ListeChamps->setCurrentIndex(1);
  EXPECT_FALSE(window.Transferer->isEnabled());
  EXPECT_TRUE(Run().empty()) << "the run never started";
  EXPECT_FALSE(window.Transferer->isEnabled());
  EXPECT_EQ(Snapshot(table), before);
  EXPECT_TRUE(reporter.messages.isEmpty());
  window.ListeChamps->setCurrentIndex(0);
  EXPECT_TRUE(window.Transferer->isEnabled());
}

TEST_F(RunTest, AWriteThatFailsMidwayIsReportedWithTheRecordsVisited) {
  // Two blocks of records: the first block is handed to the file when the
  // walk moves into the second, and that write fails.
  InSmallBlocks();
  const int n = kBlockRecords + 3;
  const fs::path table = WriteTable("annuaire.dbf", DirectoryDesign(),
                                    DirectoryRecords(std::vector<Number>(n, {"01"})));
  Choose("annuaire.dbf", "TEL");
  env.FailCall(test_env::Op::Write, 1, ENOSPC);
  const std::vector<Moment> moments = Run();
  ExpectWindowGivenBack();
  ASSERT_EQ(reporter.messages.size(), 1);
  const QString message = reporter.messages[0];
  EXPECT_TRUE(message.contains(QString::fromStdString(table.native())));
  EXPECT_TRUE(message.contains(QStringLiteral("n'est pas terminée"))) << message.toStdString();
  ASSERT_FALSE(moments.empty());
  const qint64 visited = window.Progression->Completed();
  ASSERT_LT(visited, n) << "the write failed before the end";
  EXPECT_TRUE(
      message.contains(QStringLiteral("après %1 sur %2")
                           .arg(RecordCountText(visited), QLocale(QLocale::French, QLocale::France).toString(n))))
      << message.toStdString();
  const std::vector<PeerRecord> after = ReadFieldWithShapelib(table, "TEL");
  ASSERT_EQ(after.size(), static_cast<size_t>(n));
  for (qint64 r = visited; r < n; ++r)
    ASSERT_EQ(after[r].field, Padded("01")) << "record " << r + 1 << " was never visited";
  EXPECT_TRUE(AnotherProcessCanOpen(table));
}

TEST_F(RunTest, AChangedTableWithAnIndexIsToldThatItsIndexMustBeRebuilt) {
  struct IndexCase {
    const char* name;
    uint8_t tableFlags;
    const char* indexFile;
    std::vector<Number> numbers;
    bool warned;
  };
  const IndexCase cases[] = {
      {"index_file_beside", 0, "annuaire.MDX", {{"014"}}, true},
      // The header names an index that is not beside the table: none is stale.
      {"production_index_in_header_only", 0x01, nullptr, {{"014"}}, false},
      {"nothing_changed", 0x01, "annuaire.cdx", {{"104"}}, false},
      {"no_index", 0, nullptr, {{"014"}}, false},
  };
  for (const IndexCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove(entry.path());
    reporter.messages.clear();
    reporter.warnings.clear();
    dbf_writer::TableDesign design = DirectoryDesign();
    design.tableFlags = c.tableFlags;
    const fs::path table = WriteTable("annuaire.dbf", design, DirectoryRecords(c.numbers));
    std::optional<FileSnapshot> index;
    if (c.indexFile != nullptr) {
      test_support::WriteBytes(dir / c.indexFile, std::string(512, '\x01'));
      test_support::AgeModificationTime(dir / c.indexFile);
      index = Snapshot(dir / c.indexFile);
    }
    Choose("annuaire.dbf", "TEL");
    Run();
    EXPECT_TRUE(reporter.messages.isEmpty());
    if (c.warned) {
      ASSERT_EQ(reporter.warnings.size(), 1);
      EXPECT_TRUE(reporter.warnings[0].contains(QString::fromStdString(table.native())));
      EXPECT_TRUE(reporter.warnings[0].contains(QStringLiteral("index ne correspond plus")));
      EXPECT_TRUE(reporter.warnings[0].contains(QStringLiteral("reconstruit par le programme qui l'utilise")));
    } else {
      EXPECT_TRUE(reporter.warnings.isEmpty());
    }
    if (index) {
      EXPECT_EQ(Snapshot(dir / c.indexFile), *index) << "the index is never opened or written";
    }
  }
}

struct CountCase {
  int64_t count;
  const char* text;
};

TEST(RecordCountTextTest, FrenchSingularBelowTwoAndGroupedThousands) {
  const QChar group = QLocale(QLocale::French, QLocale::France).groupSeparator().front();
  for (const CountCase& c : {CountCase{0, "0 enregistrement"}, CountCase{1, "1 enregistrement"},
                             CountCase{2, "2 enregistrements"}, CountCase{1000000, "1_000_000 enregistrements"}}) {
    EXPECT_EQ(RecordCountText(c.count), QString::fromUtf8(c.text).replace('_', group)) << c.count;
  }
}

}  // namespace

namespace {

// The bottom panel after a run: the run's line in place of the credit, kept
// until the next listing, whatever the run did.
class PanelLineTest : public RunTest {
 protected:
  void ExpectResultShown(const QString& line) {
    EXPECT_EQ(window.RunResult(), line);
    EXPECT_TRUE(window.Resultat->isVisibleTo(&window));
    EXPECT_FALSE(window.Auteur->isVisibleTo(&window));
    EXPECT_EQ(window.Resultat->text(), line) << "a line that fits is shown whole";
  }
  void ExpectCreditShown() {
    EXPECT_TRUE(window.RunResult().isEmpty());
    EXPECT_FALSE(window.Resultat->isVisibleTo(&window));
    EXPECT_TRUE(window.Auteur->isVisibleTo(&window));
  }
};

TEST_F(PanelLineTest, ARunThatChangedRecordsSaysHowManyOfHowMany) {
  std::vector<Number> numbers(40, {"104"});
  for (int i = 0; i < 34; ++i) numbers[i].tel = "014";
  WriteTable("ANNUAIRE.DBF", DirectoryDesign(), DirectoryRecords(numbers));
  WriteTable("AUTRE.DBF", DirectoryDesign(), DirectoryRecords({{"014"}}));
  Choose("ANNUAIRE.DBF", "TEL");
  ExpectCreditShown();
  Run();
  ExpectResultShown(QStringLiteral("ANNUAIRE.DBF : 34 numéros changés sur 40. Ctrl+Z pour annuler."));
  EXPECT_TRUE(reporter.messages.isEmpty());

  // Another listing gives the credit back; so does a listing of the same table.
  ASSERT_TRUE(window.FileListBox1->SelectFile("AUTRE.DBF"));
  ExpectCreditShown();
  Choose("AUTRE.DBF", "TEL");
  Run();
  ExpectResultShown(QStringLiteral("AUTRE.DBF : 1 numéro changé sur 1. Ctrl+Z pour annuler."));
}

TEST_F(PanelLineTest, ARunThatChangedNothingSaysSoPlainly) {
  struct Case {
    const char* name;
    std::vector<Number> numbers;
    const char* field;
    const char* line;
  };
  const Case cases[] = {
      {"no_number_begins_with_the_old_digit",
       {{"104"}, {"714"}},
       "NOM",
       "annuaire.dbf : aucun numéro du champ NOM ne commence par 0."},
      {"an_empty_table", {}, "TEL", "annuaire.dbf : l'annuaire est vide, aucun numéro changé."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteTable("annuaire.dbf", DirectoryDesign(), DirectoryRecords(c.numbers));
    Choose("annuaire.dbf", c.field);
    Run();
    ExpectResultShown(QString::fromUtf8(c.line));
    EXPECT_TRUE(reporter.messages.isEmpty());
  }
}

TEST_F(PanelLineTest, AFailureKeepsItsMessageBoxAndThePanelSaysTheTableWasNotDone) {
  const fs::path table = WriteTable("annuaire.dbf", DirectoryDesign(), DirectoryRecords({{"014"}}));
  Choose("annuaire.dbf", "TEL");
  const HeldByAnotherProcess holder(table);
  ASSERT_TRUE(holder.Holding());
  Run();
  EXPECT_EQ(reporter.messages.size(), 1);
  ExpectResultShown(QStringLiteral("annuaire.dbf : non transformé, l'annuaire est resté tel quel."));
}

TEST_F(PanelLineTest, ARunStoppedMidwaySaysWhereItStopped) {
  // The first block's write fails as the walk moves into the second.
  InSmallBlocks();
  const int n = kBlockRecords + 3;
  WriteTable("annuaire.dbf", DirectoryDesign(), DirectoryRecords(std::vector<Number>(n, {"01"})));
  Choose("annuaire.dbf", "TEL");
  env.FailCall(test_env::Op::Write, 1, ENOSPC);
  Run();
  EXPECT_EQ(reporter.messages.size(), 1);
  EXPECT_TRUE(window.RunResult().startsWith(QStringLiteral("annuaire.dbf : transformation inachevée, arrêtée après ")))
      << window.RunResult().toStdString();
}

TEST_F(PanelLineTest, ALineWiderThanThePanelShortensTheTableNameNeverTheCounts) {
  const std::string name = "Répertoire téléphonique de l'agence " + std::string(80, 'a') + ".dbf";
  std::vector<Number> numbers(20, {"014"});
  numbers[3].tel = "104";
  WriteTable(name, DirectoryDesign(), DirectoryRecords(numbers));
  Choose(name, "TEL");
  Run();
  const QString counts = QStringLiteral(" : 19 numéros changés sur 20. Ctrl+Z pour annuler.");
  const QString whole = QString::fromStdString(name) + counts;
  EXPECT_EQ(window.RunResult(), whole);
  const QString shown = window.Resultat->text();
  EXPECT_NE(shown, whole);
  EXPECT_LE(window.Resultat->fontMetrics().horizontalAdvance(shown), window.Resultat->width());
  EXPECT_TRUE(shown.endsWith(counts)) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Répertoire"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_EQ(GetShortHint(OwnHint(window.Resultat)), whole) << "the hint gives the whole line";
  EXPECT_TRUE(ShowsHint(window.Resultat));
  EXPECT_EQ(window.Resultat->accessibleName(), whole);
}

struct FitCase {
  const char* name;
  const char* line;
  const char* table;
  int widthInChars;  // the room, in widths of "0"
  const char* kept;  // a part that must be shown whole
};

TEST(FittedResultLineTest, TheCountsStayWholeAsLongAsTheyFit) {
  const QFont font(QStringLiteral("DejaVu Sans"), 9);
  const QFontMetrics metrics(font);
  const FitCase cases[] = {
      {"a line that fits is left alone", "A.DBF : 3 numéros changés sur 5.", "A.DBF", 80,
       "A.DBF : 3 numéros changés sur 5."},
      {"a long name is cut in its middle",
       "ENORME_ANNUAIRE_DE_LA_REGION_PARISIENNE.DBF : 1 068 475 numéros changés sur 5 000 000",
       "ENORME_ANNUAIRE_DE_LA_REGION_PARISIENNE.DBF", 60, " : 1 068 475 numéros changés sur 5 000 000"},
      {"no room for a name: the counts come first",
       "ENORME.DBF : 1 068 475 numéros changés sur 5 000 000. Ctrl+Z pour annuler.", "ENORME.DBF", 30,
       " : 1 068 475 numéros"},
      {"a line that does not start with the name is cut at its end",
       "Une ligne sans nom de table devant, bien trop longue pour la place", "ENORME.DBF", 20, "Une ligne"},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int width = c.widthInChars * metrics.horizontalAdvance(QLatin1Char('0'));
    const QString fitted = FittedResultLine(QString::fromUtf8(c.line), QString::fromUtf8(c.table), metrics, width);
    EXPECT_LE(metrics.horizontalAdvance(fitted), width) << fitted.toStdString();
    EXPECT_TRUE(fitted.contains(QString::fromUtf8(c.kept))) << fitted.toStdString();
  }
}

}  // namespace
