// The window's run against korvane-cli's, on the command line benchmark's
// directory table (warm cache): the window driven through TransfererClick
// offscreen, shown, with the meter moving; the ratio of the two times and
// the cost that the window adds to each record, with the number of times
// the run let the window's events run. Every run uses old digit = new
// digit, so that each one makes the same writes and the table stays as it
// is between runs.
//
//   QT_QPA_PLATFORM=offscreen window_bench [FOLDER [RECORDS [RUNS]]]   (defaults: /tmp, 1000000, 7)
#include <QComboBox>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/principal.h"
#include "feedback/tneatometer.h"
#include "platform/application.h"
#include "platform/tbutton.h"
#include "platform/tdirectory_list_box.h"
#include "platform/tfile_list_box.h"
#include "bench/directory_table.h"
#include "bench/window_on_table.h"
#include "bench/idle_walk.h"
#include "bench/spawn.h"
#include "bench/timing.h"

namespace {

using bench::Median;
using bench::TimeOf;

// The child ran and exited with 0.
bool Succeeds(std::vector<std::string> argv) { return bench::Spawn(std::move(argv)).status == 0; }

}  // namespace

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  const std::filesystem::path folder = argc > 1 ? argv[1] : "/tmp";
  const uint32_t records = argc > 2 ? static_cast<uint32_t>(std::stoul(argv[2])) : 1'000'000;
  const int runs = argc > 3 ? std::stoi(argv[3]) : 7;
  const std::filesystem::path table = folder / ("KORVANE_WINDOW_" + std::to_string(records) + ".DBF");
  if (!MakeDirectoryTable(table, records)) return 1;

  TPrincipal window(96);
  if (!bench::ShowOnTable(window, table, 0, 0)) return 1;
  int meterPaints = 0;
  int eventPasses = 0;
  QObject::connect(&window, &TPrincipal::Progressed, [&](qint64) { ++eventPasses; });

  std::vector<double> cli, bare, run;
  bench::Spawn({"/bin/cat", table.string()});  // warms the cache
  for (int i = 0; i < runs; ++i) {
    cli.push_back(TimeOf([&] {
      return Succeeds({KORVANE_CLI_PATH, "--champ", "TEL", "--avant", "0", "--apres", "0", table.string()});
    }));
    bare.push_back(TimeOf([&] { return bench::IdleWalk(table); }));
    const int paintsBefore = window.Progression->PaintCount();
    eventPasses = 0;
    run.push_back(TimeOf([&] {
      window.TransfererClick();
      return window.Transferer->isEnabled();
    }));
    meterPaints = window.Progression->PaintCount() - paintsBefore;
  }

  const double n = records;
  std::printf("table: %u records, %.1f MiB, %d runs, medians (warm cache)\n", records,
              static_cast<double>(std::filesystem::file_size(table)) / (1 << 20), runs);
  std::printf("  korvane-cli                          %8.1f ms   %6.1f ns a record\n", Median(cli) * 1e3,
              Median(cli) / n * 1e9);
  std::printf("  prefix walk in process, bare hooks   %8.1f ms   %6.1f ns a record\n", Median(bare) * 1e3,
              Median(bare) / n * 1e9);
  std::printf("  window run (TransfererClick)         %8.1f ms   %6.1f ns a record\n", Median(run) * 1e3,
              Median(run) / n * 1e9);
  std::printf("    %d meter paints, %d passes of the event loop (last run)\n", meterPaints, eventPasses);
  std::vector<double> ratio, extra;
  for (size_t i = 0; i < run.size(); ++i) {
    ratio.push_back(run[i] / cli[i]);
    extra.push_back((run[i] - cli[i]) * 1e3);
  }
  std::printf("  window / korvane-cli                 %8.2f   (rounds: min %.2f, median %.2f, max %.2f)\n",
              Median(run) / Median(cli), *std::ranges::min_element(ratio), Median(ratio),
              *std::ranges::max_element(ratio));
  std::printf("  window - korvane-cli                 %8.1f ms (rounds: min %.1f, median %.1f, max %.1f)\n",
              (Median(run) - Median(cli)) * 1e3, *std::ranges::min_element(extra), Median(extra),
              *std::ranges::max_element(extra));
  std::printf("  window per record, over korvane-cli  %8.1f ns\n", (Median(run) - Median(cli)) / n * 1e9);
  std::printf("  window per record, over bare walk    %8.1f ns\n", (Median(run) - Median(bare)) / n * 1e9);
  return 0;
}
