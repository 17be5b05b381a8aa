// The transformation run of the main window: TransfererClick and what keeps
// the window sound while events run nested inside it.
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/digit_text.h"
#include "app/event_slice.h"
#include "app/field_list.h"
#include "app/principal.h"
#include "app/run_messages.h"
#include "app/undo_messages.h"
#include "app/table_fields.h"
#include "dbf/prefix_walk.h"
#include "dbf/table.h"
#include "feedback/meter_geometry.h"
#include "feedback/tneatometer.h"
#include "platform/quiet_descendants.h"
#include "platform/reporter.h"
#include "platform/tbutton.h"
#include "platform/tdirectory_list_box.h"
#include "platform/tdrive_combo_box.h"
#include "platform/tfile_list_box.h"
#include "platform/wait_cursor.h"

namespace {

// The meter counts in 32 bits; a count beyond that shows as full.
int32_t MeterCount(int64_t count) {
  return static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
}

// The block of a run: small where the walk goes a block at a time; the
// engine's own for a table large enough that threads share its records,
// since each of them waits only for its own writes and the meter is told as
// each read ends.
size_t RunBlockBytesFor(uintmax_t tableBytes) {
  return tableBytes >= dbf::kSharedPassBlocks * dbf::kDefaultBlockBytes ? dbf::kDefaultBlockBytes
                                                                        : TPrincipal::kWindowBlockBytes;
}

// The first count after `visited` at which the meter's whole percentage
// passes `percent` (the meter's total `total`); once full, or past what the
// meter counts, the ends of blocks are enough.
int64_t NextPercentCount(int64_t visited, int percent, int32_t total) {
  if (percent >= 100 || visited >= std::numeric_limits<int32_t>::max()) return dbf::kEveryBlock;
  const int64_t next = (int64_t{percent + 1} * std::max(total, 1) + 99) / 100;
  return std::max(next, visited + 1);
}

}  // namespace

// The controls whose choice a run depends on, frozen while it runs: a run
// is the table, field and digits chosen when Transformer was clicked.
std::vector<QWidget*> TPrincipal::ChoiceControls() const {
  return {DriveComboBox1, DirectoryListBox1, FileListBox1, ListeChamps, PrefixeAvant, PrefixeApres};
}

// The controls a user acts with while the window is busy: both buttons and
// the choices. Input that reaches them meanwhile meets them disabled, as it
// would have at that moment, and does nothing.
void TPrincipal::FreezeWindow(std::vector<QWidget*>& frozen) {
  FRunning = true;
  FFocusBeforeFreeze = QApplication::focusWidget();
  frozen = ChoiceControls();
  frozen.push_back(Transferer);
  frozen.push_back(Quitter);
  const QuietDescendants quiet(frozen);
  for (QWidget* control : frozen) control->setEnabled(false);
}

void TPrincipal::GiveWindowBack(const std::vector<QWidget*>& frozen) {
  // What the user did while the last of the work held the window (the sync
  // that closes the table) is still waiting: it acts now, on the disabled
  // controls it was aimed at, never later on enabled ones.
  QCoreApplication::processEvents();
  const QuietDescendants quiet(frozen);
  for (QWidget* control : frozen) control->setEnabled(true);
  // Disabled, the control that had the focus lost it to the next one still
  // enabled, or to none: it gets it back.
  if (FFocusBeforeFreeze && FFocusBeforeFreeze->isEnabled() && FFocusBeforeFreeze->isVisible())
    FFocusBeforeFreeze->setFocus(Qt::OtherFocusReason);
  FFocusBeforeFreeze = nullptr;
  FRunning = false;
}

bool TPrincipal::OffTheWindow(const std::function<void()>& work) {
  QEventLoop loop;
  std::unique_ptr<QThread> worker(QThread::create(work));
  connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
  if (FStartThread) {
    FStartThread(*worker);
  } else {
    worker->start();
  }
  // A thread the system did not start is neither running nor finished, and
  // never says it finished: waiting for it would hang the window.
  if (!worker->isRunning() && !worker->isFinished()) return false;
  loop.exec();
  worker->wait();
  return true;
}

bool TPrincipal::WhileAnswering(const std::function<void()>& work) {
  std::vector<QWidget*> frozen;
  FreezeWindow(frozen);
  bool ran = false;
  {
    const WaitCursor wait;
    ran = OffTheWindow(work);
  }
  GiveWindowBack(frozen);
  HonourCloseAsked();
  return ran;
}

void TPrincipal::HonourCloseAsked() {
  if (FCloseAsked) {
    FCloseAsked = false;
    close();
  }
}

void TPrincipal::TransfererClick() {
  if (FRunning) return;

  const std::filesystem::path table = FileListBox1->FileName();
  const QString fieldText = ListeChamps->currentText();
  const QString oldDigitText = PrefixeAvant->currentText();
  std::optional<dbf::PrefixWalkReport> report;
  bool started = false;
  bool threadStarted = true;
  // A field listed as not text is refused by the list itself.
  if (FileExists(table) && !FieldListedAsNotText(*ListeChamps, ListeChamps->currentIndex())) {
    // The line of an earlier run or undo no longer tells what the table holds.
    ShowCredit();
    std::vector<QWidget*> frozen;
    FreezeWindow(frozen);
    {
      const WaitCursor wait;
      // The field as the listing found it in the header, byte for byte, and
      // by its place, which tells apart two fields of one name.
      dbf::PrefixWalkRequest request{table, FieldNameBytes(*ListeChamps, ListeChamps->currentIndex())};
      request.fieldIndex = FieldPosition(*ListeChamps, ListeChamps->currentIndex());
      // Read once: the lists are frozen, so they serve every record.
      request.digits = {DigitBytes(oldDigitText), DigitBytes(PrefixeApres->currentText())};
      // Small blocks keep each wait for the disk short where the engine
      // waits for one block to reach the disk before it hands over the next.
      std::error_code sizeError;
      const uintmax_t tableBytes = std::filesystem::file_size(table, sizeError);
      request.blockBytes = FRunBlockBytes.value_or(RunBlockBytesFor(sizeError ? 0 : tableBytes));
      request.env = FRunEnv;
      dbf::PrefixWalkHooks hooks;
      EventSlice slice;
      int32_t meterTotal = 1;
      // The walk runs on a thread of its own, so that the window answers
      // whatever holds the walk (a slow disk above all). It stops at each
      // pass while the window shows where it is and runs the events due:
      // between two passes nothing the walk reads can change.
      hooks.started = [this, &started, &meterTotal](int64_t recordCount) {
        meterTotal = std::max<int32_t>(1, MeterCount(recordCount));
        QMetaObject::invokeMethod(
            this,
            [this, &started, recordCount] {
              started = true;
              Progression->SetTotal(MeterCount(recordCount));
              Progression->SetCompleted(0);
              Progression->setVisible(true);
              emit Progressed(0);
            },
            Qt::BlockingQueuedConnection);
      };
      // The events run only on a time slice and when the meter's percentage
      // moves, not after every record. The walk tells the window at each
      // count where that percentage moves and at least once a block, so the
      // meter moves at the same counts as if told of every record, and the
      // walk keeps its tight loop between.
      hooks.reached = [this, &slice, &meterTotal](int64_t visited) {
        const int32_t completed = std::min(MeterCount(visited), meterTotal);
        const int percent = PercentOf(completed, meterTotal);
        if (slice.Due(percent)) {
          QMetaObject::invokeMethod(
              this,
              [this, visited, completed] {
                Progression->SetCompleted(completed);
                emit Progressed(visited);
                QCoreApplication::processEvents();
              },
              Qt::BlockingQueuedConnection);
        }
        return NextPercentCount(visited, percent, meterTotal);  // never a stop
      };
      threadStarted = OffTheWindow([&] { report = dbf::RunPrefixWalk(request, hooks); });
      Progression->setVisible(false);
    }
    GiveWindowBack(frozen);
    // The fields and the button follow the table shown, which a listing
    // during the run could not read while the run held it.
    if (std::exchange(FListAfterRun, false)) {
      FileListBox1Change();
    } else {
      UpdateTransferer();
    }
  }

  if (!threadStarted) CurrentReporter().ShowError(ThreadNotStartedMessage(table));
  if (report) {
    const bool undoable = RunIsUndoable(table, *report);
    FLastRunTable = table;
    const QString line = RunResultLine(table, fieldText, oldDigitText, *report, started);
    ShowRunResult(undoable ? UndoableRunLine(line, table, *report) : line);
    ReportRun(table, *report, started);
  }
  HonourCloseAsked();
}

void TPrincipal::ReportRun(const std::filesystem::path& table, const dbf::PrefixWalkReport& report, bool started) {
  if (const std::optional<QString> failure = RunFailureMessage(table, report, started)) {
    CurrentReporter().ShowError(*failure);
  }
  if (report.indexOutOfDate) CurrentReporter().ShowWarning(IndexOutOfDateMessage(table));
  if (report.journalError) {
    CurrentReporter().ShowWarning(QString::fromUtf8(report.journalError->message) +
                                  QStringLiteral(" Cette transformation ne pourra pas être annulée."));
  }
}

void TPrincipal::closeEvent(QCloseEvent* event) {
  if (FRunning) {
    FCloseAsked = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}
