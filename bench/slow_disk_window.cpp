// How the window behaves on a slow disk (bench/slow_disk.sh makes one): a
// run of the benchmark's table in FOLDER, then its undo answered "Oui".
// Measured for each:
//   - the longest time the window did not answer: the longest gap between
//     two ticks of a 5 ms timer, which only an event pass can fire;
//   - for the run, the time from the meter first showing 100 % to the end
//     of the run (the table closed, the window given back).
//
//   QT_QPA_PLATFORM=offscreen slow_disk_window FOLDER [RECORDS]
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "app/principal.h"
#include "bench/directory_table.h"
#include "bench/window_on_table.h"
#include "feedback/tneatometer.h"
#include "platform/application.h"
#include "platform/tdirectory_list_box.h"
#include "platform/tfile_list_box.h"

namespace {

// The longest gap between two ticks while it watches.
class Watch {
 public:
  Watch() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (since_.isValid()) {
        const qint64 gap = since_.nsecsElapsed();
        longest_ = std::max(longest_, gap);
        if (gap > 60'000'000 && where_)
          std::printf("      a gap of %.0f ms, at %s\n", static_cast<double>(gap) / 1e6, qPrintable(where_()));
      }
      since_.restart();
      // Answers the undo's question as a user would, once it shows.
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box == nullptr || !box->isVisible()) continue;
        for (QAbstractButton* button : box->buttons()) {
          if (button->text().remove('&') == QStringLiteral("Oui"))
            QTimer::singleShot(0, button, &QAbstractButton::click);
        }
      }
    });
  }
  // Says where the job is, for the long gaps printed as they end.
  std::function<QString()> where_;
  void Start() {
    longest_ = 0;
    since_.restart();
    timer_.start();
  }
  double StopMs() {
    if (since_.isValid()) longest_ = std::max(longest_, since_.nsecsElapsed());
    timer_.stop();
    return static_cast<double>(longest_) / 1e6;
  }

 private:
  QTimer timer_;
  QElapsedTimer since_;
  qint64 longest_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: slow_disk_window FOLDER [RECORDS]\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const uint32_t records = argc > 2 ? static_cast<uint32_t>(std::stoul(argv[2])) : 200'000;
  const std::filesystem::path table = folder / "KORVANE_SLOW_DISK.DBF";
  std::filesystem::remove(table);
  if (!MakeDirectoryTable(table, records)) return 1;
  ::sync();

  TPrincipal window;
  if (!bench::ShowOnTable(window, table, 0, 7)) return 1;

  QElapsedTimer clock;
  qint64 full = -1;
  QObject::connect(&window, &TPrincipal::Progressed, [&](qint64) {
    if (full < 0 && window.Progression->Percent() >= 100) full = clock.nsecsElapsed();
  });
  Watch watch;
  watch.where_ = [&] {
    return QStringLiteral("%1 / %2 records").arg(window.Progression->Completed()).arg(window.Progression->Total());
  };
  QTimer::singleShot(200, [&] {
    watch.Start();
    clock.start();
    window.TransfererClick();
    const qint64 end = clock.nsecsElapsed();
    const double runGap = watch.StopMs();
    std::printf("run:  %.2f s, longest unanswered %.0f ms, from 100 %% to the end %.0f ms\n",
                static_cast<double>(end) / 1e9, runGap, full < 0 ? -1.0 : static_cast<double>(end - full) / 1e6);
    std::printf("      %s\n", qPrintable(window.RunResult()));
    watch.Start();
    clock.restart();
    window.AnnulerClick();
    const double undoGap = watch.StopMs();
    std::printf("undo: %.2f s, longest unanswered %.0f ms\n", static_cast<double>(clock.nsecsElapsed()) / 1e9, undoGap);
    std::printf("      %s\n", qPrintable(window.RunResult()));
    std::fflush(stdout);
    QCoreApplication::exit(0);
  });
  return application.exec();
}
