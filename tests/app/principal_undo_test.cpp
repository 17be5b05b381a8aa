// Ctrl+Z in the window, offscreen: the question it asks, the table given
// back byte for byte after "Oui", untouched after "Non", and what the bottom
// panel and the message boxes say.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "app/principal.h"
#include "dbf/prefix_walk.h"
#include "platform/tdirectory_list_box.h"
#include "platform/tfile_list_box.h"
#include "tests/support/recording_reporter.h"
#include "tests/support/scratch_dir.h"
#include "tools/dbf_writer.h"

namespace fs = std::filesystem;
using test_support::ReadBytes;
using test_support::ScratchDir;

namespace {

// Answers the next question box with the button named `answer`, keeping its
// text; stops looking after a few seconds.
class Answerer {
 public:
  explicit Answerer(QString answer) : answer_(std::move(answer)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box == nullptr || !box->isVisible()) continue;
        question = box->text();
        for (QAbstractButton* button : box->buttons()) {
          if (button->text().remove(QLatin1Char('&')) == answer_) button->click();
        }
        timer_.stop();
        return;
      }
      if (++ticks_ > 500) timer_.stop();
    });
    timer_.start();
  }
  std::optional<QString> question;

 private:
  QString answer_;
  QTimer timer_;
  int ticks_ = 0;
};

class PrincipalUndoTest : public ::testing::Test {
 protected:
  PrincipalUndoTest() {
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString((state.Path()).string()));
    dbf_writer::TableDesign design;
    design.fields = {{"NOM", 'C', 8}, {"TEL", 'C', 10}};
    std::vector<dbf_writer::Record> records;
    for (int i = 0; i < 30; ++i) records.push_back({{"N" + std::to_string(i), i % 3 ? "0145" : "4523"}, i == 4});
    EXPECT_TRUE(dbf_writer::WriteFile(table, dbf_writer::EncodeTable(design, records)));
    original = ReadBytes(table);

    window.DirectoryListBox1->SetDirectory(dir.Path());
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(window.FileListBox1->SelectFile("annuaire.dbf"));
    window.ListeChamps->setCurrentIndex(window.ListeChamps->findText("TEL"));
    window.PrefixeAvant->setCurrentIndex(0);
    window.PrefixeApres->setCurrentIndex(7);
  }
  ~PrincipalUndoTest() override { qunsetenv("XDG_STATE_HOME"); }

  // Ctrl+Z as the user types it, the question answered with `answer`.
  std::optional<QString> CtrlZ(const QString& answer) {
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    Answerer answerer(answer);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    return answerer.question;
  }

  ScratchDir state;
  ScratchDir dir;
  fs::path table = dir / "annuaire.dbf";
  std::string original;
  RecordingReporter reporter;
  ScopedReporter scoped{reporter};
  TPrincipal window{96};
};

TEST_F(PrincipalUndoTest, CtrlZAsksNamingTheTableAndTheCountThenGivesTheTableBack) {
  window.TransfererClick();
  ASSERT_FALSE(ReadBytes(table) == original);
  EXPECT_EQ(window.RunResult(), "annuaire.dbf : 20 numéros changés sur 30. Ctrl+Z pour annuler.");

  // "Non" leaves the run as it is.
  const std::string run = ReadBytes(table);
  const std::optional<QString> question = CtrlZ("Non");
  ASSERT_TRUE(question);
  EXPECT_EQ(*question, QString("Annuler la dernière transformation de l'annuaire « %1 » ?\n\n20 enregistrements du "
                               "champ TEL reprendront leurs caractères d'avant, et la table sa date de mise à "
                               "jour.")
                           .arg(QString::fromStdString(table.string())));
  EXPECT_TRUE(ReadBytes(table) == run);

  ASSERT_TRUE(CtrlZ("Oui"));
  EXPECT_TRUE(ReadBytes(table) == original);
  EXPECT_EQ(window.RunResult(), "annuaire.dbf : transformation annulée, 20 numéros remis.");
  EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.messages.join('\n').toStdString();

  // Nothing left to undo: said without a question.
  EXPECT_FALSE(CtrlZ("Oui"));
  ASSERT_EQ(reporter.warnings.size(), 1);
  EXPECT_TRUE(reporter.warnings[0].startsWith("Il n'y a plus rien à annuler pour l'annuaire « "));
  EXPECT_EQ(window.RunResult(), "annuaire.dbf : plus rien à annuler.");
  EXPECT_TRUE(ReadBytes(table) == original);
}

// Of two fields of one name, the question names the one the run changed by
// its position, as the field list does.
TEST_F(PrincipalUndoTest, TheQuestionNamesOneOfTwoFieldsOfOneNameByItsPosition) {
  dbf_writer::TableDesign design;
  design.fields = {{"NOM", 'C', 8}, {"TEL", 'C', 10}, {"TEL", 'C', 10}};
  const fs::path twice = dir / "doublons.dbf";
  ASSERT_TRUE(dbf_writer::WriteFile(twice, dbf_writer::EncodeTable(design, {{{"DUPONT", "0145", "0299"}, false},
                                                                            {{"DURAND", "0147", "0388"}, false}})));
  const std::string before = ReadBytes(twice);
  window.DirectoryListBox1->SetDirectory(dir.Path());
  ASSERT_TRUE(window.FileListBox1->SelectFile("doublons.dbf"));
  window.ListeChamps->setCurrentIndex(window.ListeChamps->findText("TEL#3"));
  window.PrefixeAvant->setCurrentIndex(0);
  window.PrefixeApres->setCurrentIndex(7);
  window.TransfererClick();
  ASSERT_FALSE(ReadBytes(twice) == before);

  const std::optional<QString> question = CtrlZ("Oui");
  ASSERT_TRUE(question);
  EXPECT_TRUE(question->contains("2 enregistrements du champ TEL#3 reprendront")) << question->toStdString();
  EXPECT_TRUE(ReadBytes(twice) == before);
}

// Ctrl+Z again and again: each run undone in turn, newest first, the table
// byte for byte as it was before each; then there is nothing more to undo.
TEST_F(PrincipalUndoTest, CtrlZAgainAndAgainUndoesThreeRunsInTurn) {
  std::vector<std::string> states{ReadBytes(table)};
  for (const auto& [before, after] : {std::pair{0, 7}, std::pair{4, 5}, std::pair{7, 8}}) {
    window.PrefixeAvant->setCurrentIndex(before);
    window.PrefixeApres->setCurrentIndex(after);
    window.TransfererClick();
    states.push_back(ReadBytes(table));
    ASSERT_NE(states.back(), states[states.size() - 2]);
  }
  const char* lines[] = {"annuaire.dbf : transformation annulée, 20 numéros remis.",
                         "annuaire.dbf : annulée, 10 numéros remis. Ctrl+Z : la précédente.",
                         "annuaire.dbf : annulée, 20 numéros remis. Ctrl+Z : la précédente."};
  for (size_t left = 3; left-- > 0;) {
    ASSERT_TRUE(CtrlZ("Oui"));
    EXPECT_TRUE(ReadBytes(table) == states[left]) << "after undoing run " << left + 1;
    EXPECT_EQ(window.RunResult(), lines[left]);
  }
  EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.messages.join('\n').toStdString();
  EXPECT_FALSE(CtrlZ("Oui"));
  ASSERT_EQ(reporter.warnings.size(), 1);
  EXPECT_TRUE(reporter.warnings[0].startsWith("Il n'y a plus rien à annuler pour l'annuaire « "));
  EXPECT_EQ(window.RunResult(), "annuaire.dbf : plus rien à annuler.");
}

// A run stopped part-way (here by the engine's hook, as a kill or a power
// loss would stop it) is undone too, and both the question and the line say
// it was stopped.
TEST_F(PrincipalUndoTest, AStoppedRunIsUndoneAndSaidStopped) {
  dbf::PrefixWalkHooks hooks;
  hooks.afterRecord = [](int64_t visited) { return visited < 10; };
  dbf::PrefixWalkRequest request{table, "TEL", false, {"0", "7"}};
  request.blockBytes = 4 * 19;
  ASSERT_EQ(dbf::RunPrefixWalk(request, hooks).end, dbf::WalkEnd::Interrupted);
  ASSERT_FALSE(ReadBytes(table) == original);

  const std::optional<QString> question = CtrlZ("Oui");
  ASSERT_TRUE(question);
  EXPECT_TRUE(question->startsWith(QString("La dernière transformation de l'annuaire « %1 » ne s'est pas terminée")
                                       .arg(QString::fromStdString(table.string()))))
      << question->toStdString();
  EXPECT_TRUE(ReadBytes(table) == original);
  EXPECT_EQ(window.RunResult().toStdString(), "annuaire.dbf : transformation interrompue annulée, 6 numéros remis.");
}

TEST_F(PrincipalUndoTest, ATableChangedSinceTheRunIsRefusedWithTheReasonBeforeAnyQuestion) {
  window.TransfererClick();
  std::string changed = ReadBytes(table);
  changed.back() = 'x';  // the end-of-file marker: the size stays, a byte changes
  changed += 'y';
  test_support::WriteBytes(table, changed);

  EXPECT_FALSE(CtrlZ("Oui")) << "asked although the undo was bound to be refused";
  EXPECT_TRUE(ReadBytes(table) == changed);
  ASSERT_EQ(reporter.messages.size(), 1);
  EXPECT_TRUE(reporter.messages[0].endsWith("La taille de la table a changé depuis la dernière transformation (" +
                                            QString::number(changed.size()) + " octets au lieu de " +
                                            QString::number(changed.size() - 1) + ")."))
      << reporter.messages[0].toStdString();
  EXPECT_EQ(window.RunResult(), "annuaire.dbf : annulation refusée, l'annuaire est resté tel quel.");
}

}  // namespace
