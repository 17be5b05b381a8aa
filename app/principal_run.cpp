// The transformation run of the main window: TransfererClick and what keeps
// the window sound while events run nested inside it.
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>

#include "app/digit_text.h"
#include "app/field_list.h"
#include "app/principal.h"
#include "app/run_messages.h"
#include "app/table_fields.h"
#include "dbf/prefix_walk.h"
#include "feedback/tneatometer.h"
#include "platform/reporter.h"
#include "platform/tbutton.h"
#include "platform/tfile_list_box.h"
#include "platform/wait_cursor.h"

namespace {

// The meter counts in 32 bits; a count beyond that shows as full.
int32_t MeterCount(int64_t count) {
  return static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
}

}  // namespace

void TPrincipal::TransfererClick() {
  if (FRunning) return;
  Transferer->setEnabled(false);
  Quitter->setEnabled(false);

  const std::filesystem::path table = FileListBox1->FileName();
  const QString fieldText = ListeChamps->currentText();
  const QString oldDigitText = PrefixeAvant->currentText();
  std::optional<dbf::PrefixWalkReport> report;
  bool started = false;
  if (FileExists(table)) {
    FRunning = true;
    const WaitCursor wait;
    dbf::PrefixWalkHooks hooks;
    // Read afresh for every record: a new choice applies to the records that
    // follow.
    hooks.digits = [this] {
      return dbf::PrefixDigits{DigitBytes(PrefixeAvant->currentText()), DigitBytes(PrefixeApres->currentText())};
    };
    hooks.started = [this, &started](int64_t recordCount) {
      started = true;
      Progression->SetTotal(MeterCount(recordCount));
      Progression->SetCompleted(0);
      Progression->setVisible(true);
      emit Progressed(0);
    };
    hooks.afterRecord = [this](int64_t visited) {
      Progression->SetCompleted(MeterCount(visited));
      emit Progressed(visited);
      QCoreApplication::processEvents();
      return true;  // a run goes on to the end of the table
    };
    // The field as the listing found it in the header, byte for byte.
    report = dbf::RunPrefixWalk({table, FieldNameBytes(*ListeChamps, ListeChamps->currentIndex())}, hooks);
    Progression->setVisible(false);
    FRunning = false;
  }
  Quitter->setEnabled(true);
  Transferer->setEnabled(true);

  if (report) {
    ShowRunResult(RunResultLine(table, fieldText, oldDigitText, *report, started));
    ReportRun(table, *report, started);
  }
  if (FCloseAsked) {
    FCloseAsked = false;
    close();
  }
}

void TPrincipal::ReportRun(const std::filesystem::path& table, const dbf::PrefixWalkReport& report, bool started) {
  if (const std::optional<QString> failure = RunFailureMessage(table, report, started)) {
    CurrentReporter().ShowError(*failure);
  }
  if (report.indexOutOfDate) CurrentReporter().ShowWarning(IndexOutOfDateMessage(table));
}

void TPrincipal::closeEvent(QCloseEvent* event) {
  if (FRunning) {
    FCloseAsked = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}
