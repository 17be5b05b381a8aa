// How soon the window answers during a run, on a real X server: the window
// runs the benchmark's table while another program moves the mouse over it
// (bench/window_latency.sh). Measured inside the run:
//   - the gap between two passes of the event loop, the longest time a
//     repaint or any other event can wait;
//   - for each mouse move the X server sent, the time from the server's
//     timestamp to the event's delivery to the window (both on the
//     monotonic clock of this machine);
//   - a repaint asked of the window (update()) until its paint event ran.
//
//   QT_QPA_PLATFORM=xcb window_latency FOLDER RECORDS
#include <time.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/principal.h"
#include "bench/directory_table.h"
#include "bench/window_on_table.h"
#include "platform/application.h"
#include "platform/tbutton.h"
#include "platform/tdirectory_list_box.h"
#include "platform/tfile_list_box.h"

namespace {

int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

void Print(const char* what, const std::vector<double>& ms) {
  std::printf("  %-42s %6zu samples   median %6.1f ms   99 %% %6.1f ms   max %6.1f ms\n", what, ms.size(),
              Percentile(ms, 0.5), Percentile(ms, 0.99), ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()));
}

// Watches the window's events while a run is under way.
class Probe : public QObject {
 public:
  explicit Probe(TPrincipal& window) : window_(window) {}
  std::vector<double> mouse;
  std::vector<double> repaint;
  int64_t paintAsked = -1;
  QElapsedTimer asked;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!window_.Running()) return false;
    if (event->type() == QEvent::MouseMove && event->spontaneous()) {
      const auto* move = static_cast<QMouseEvent*>(event);
      // Once per move: at the window, before it reaches a widget.
      if (qobject_cast<QWindow*>(watched) != nullptr) {
        mouse.push_back(static_cast<double>(MonotonicMs() - static_cast<int64_t>(move->timestamp())));
      }
    }
    if (event->type() == QEvent::Paint && watched == &window_ && paintAsked >= 0) {
      repaint.push_back(static_cast<double>(asked.nsecsElapsed()) / 1e6);
      paintAsked = -1;
    }
    return false;
  }

 private:
  TPrincipal& window_;
};

}  // namespace

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  const std::filesystem::path folder = argc > 1 ? argv[1] : "/tmp";
  const uint32_t records = argc > 2 ? static_cast<uint32_t>(std::stoul(argv[2])) : 2'000'000;
  const std::filesystem::path table = folder / "KORVANE_WINDOW_BENCH.DBF";
  if (!MakeDirectoryTable(table, records)) return 1;

  TPrincipal window;
  if (!bench::ShowOnTable(window, table, 0, 0)) return 1;

  Probe probe(window);
  application.installEventFilter(&probe);
  std::vector<double> gaps;
  QElapsedTimer sinceLast;
  QObject::connect(&window, &TPrincipal::Progressed, [&](qint64 visited) {
    if (visited > 0) {
      gaps.push_back(static_cast<double>(sinceLast.nsecsElapsed()) / 1e6);
      if (gaps.back() > 50)
        std::printf("    a gap of %.1f ms before record %lld\n", gaps.back(), static_cast<long long>(visited));
    }
    sinceLast.restart();
    // A repaint asked now is one the next pass must do.
    if (probe.paintAsked < 0 && visited > 0) {
      probe.paintAsked = visited;
      probe.asked.restart();
      window.update();
    }
  });
  std::printf("window ready\n");
  std::fflush(stdout);
  int runs = 0;
  QElapsedTimer runTime;
  std::vector<double> runMs;
  // Runs again and again while the mouse moves, then reports.
  QTimer::singleShot(1500, [&] {
    for (runs = 0; runs < 10; ++runs) {
      runTime.restart();
      window.TransfererClick();
      runMs.push_back(static_cast<double>(runTime.nsecsElapsed()) / 1e6);
    }
    std::printf("%u records, %d runs on the X server, each %.0f ms (median)\n", records, runs, Percentile(runMs, 0.5));
    Print("gap between two passes of the event loop", gaps);
    Print("mouse move, X server to the window", probe.mouse);
    Print("repaint asked, until it is painted", probe.repaint);
    QCoreApplication::exit(0);
  });
  return application.exec();
}
