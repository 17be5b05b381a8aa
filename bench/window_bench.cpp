// The window's run against korvane-cli's, on the command line benchmark's
// directory table (warm cache): the window driven through TransfererClick
// offscreen, shown, with the meter moving; the ratio of the two times and
// the cost that the window adds to each record, with the number of times
// the run let the window's events run. Every run uses old digit = new
// digit, so that each one makes the same writes and the table stays as it
// is between runs.
//
//   QT_QPA_PLATFORM=offscreen window_bench [FOLDER [RECORDS [RUNS]]]   (defaults: /tmp, 1000000, 7)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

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
#include "dbf/prefix_walk.h"
#include "feedback/tneatometer.h"
#include "platform/application.h"
#include "platform/tbutton.h"
#include "platform/tdirectory_list_box.h"
#include "platform/tfile_list_box.h"
#include "bench/directory_table.h"
#include "bench/timing.h"

extern char** environ;

namespace {

using bench::Clock;
using bench::Median;
using bench::TimeOf;

bool Spawn(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (!spawned || waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The walk with hooks that do nothing: what the engine costs in this process.
bool BareWalk(const std::filesystem::path& path) {
  dbf::PrefixWalkHooks hooks;
  hooks.digits = [] { return dbf::PrefixDigits{"0", "0"}; };
  hooks.started = [](int64_t) {};
  hooks.afterRecord = [](int64_t) { return true; };
  return dbf::RunPrefixWalk({path, "TEL", false}, hooks).end == dbf::WalkEnd::Completed;
}

}  // namespace

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  const std::filesystem::path folder = argc > 1 ? argv[1] : "/tmp";
  const uint32_t records = argc > 2 ? static_cast<uint32_t>(std::stoul(argv[2])) : 1'000'000;
  const int runs = argc > 3 ? std::stoi(argv[3]) : 7;
  const std::filesystem::path table = folder / "KORVANE_WINDOW_BENCH.DBF";
  if (!MakeDirectoryTable(table, records)) return 1;

  TPrincipal window(96);
  window.show();
  QCoreApplication::processEvents();
  window.DirectoryListBox1->SetDirectory(folder);
  if (!window.FileListBox1->SelectFile(table.filename().string())) {
    std::fprintf(stderr, "the window does not list %s\n", table.c_str());
    return 1;
  }
  window.ListeChamps->setCurrentIndex(window.ListeChamps->findText("TEL"));
  window.PrefixeAvant->setCurrentIndex(0);
  window.PrefixeApres->setCurrentIndex(0);
  int meterPaints = 0;
  int eventPasses = 0;
  QObject::connect(&window, &TPrincipal::Progressed, [&](qint64) { ++eventPasses; });

  std::vector<double> cli, bare, run;
  Spawn({"/bin/cat", table.string()});  // warms the cache
  for (int i = 0; i < runs; ++i) {
    cli.push_back(TimeOf([&] {
      return Spawn({KORVANE_CLI_PATH, "--champ", "TEL", "--avant", "0", "--apres", "0", table.string()});
    }));
    bare.push_back(TimeOf([&] { return BareWalk(table); }));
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
  std::printf("  window / korvane-cli                 %8.2f\n", Median(run) / Median(cli));
  std::printf("  window per record, over korvane-cli  %8.1f ns\n", (Median(run) - Median(cli)) / n * 1e9);
  std::printf("  window per record, over bare walk    %8.1f ns\n", (Median(run) - Median(bare)) / n * 1e9);
  return 0;
}
