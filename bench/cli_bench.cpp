// korvane-cli against the engine doing the same job in one process, on a
// table of a million records (warm cache), with `cat FILE > /dev/null` as the
// floor. Every run uses old digit = new digit, so that each one makes the same
// writes and the table stays as it is between runs.
//
//   cli_bench [FOLDER [RECORDS [RUNS]]]   (defaults: /tmp, 1000000, 7)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/run_tables.h"
#include "dbf/table.h"
#include "bench/directory_table.h"
#include "bench/idle_walk.h"
#include "bench/spawn.h"
#include "bench/timing.h"

namespace {

using bench::Median;
using bench::ProcessRun;
using bench::Spawn;
using bench::TimeOf;

// The engine benchmark's job, written against the table API.
bool EngineJob(const std::filesystem::path& path) {
  dbf::Context context = dbf::ProgramContext();
  auto table = context.Open(path);
  if (!table) return false;
  const size_t tel = *table->FindField("TEL");
  std::string rewritten;
  if (!table->Top()) return false;
  while (!table->Eof()) {
    const std::string_view stored = table->FieldBytes(tel);
    if (!stored.empty() && stored.front() == '0') {
      rewritten.assign(stored);
      rewritten.front() = '0';
      if (!table->Assign(tel, rewritten)) return false;
    }
    if (!table->Skip()) return false;
  }
  return table->Close().has_value();
}

// Where the command line's runs left the numbers: beginning with 0 or 7.
// The runs go 0 -> 7 and 7 -> 0 in turn: a run writes only bytes that
// change, and each run then writes the same records.
char digitNow = '0';
char NextDigit() { return digitNow == '0' ? '7' : '0'; }

// The command line's own run loop, hooks and all, without the process.
bool RunLoopInProcess(const std::filesystem::path& path) {
  cli::Options options;
  options.command = cli::Command::Run;
  options.fieldName = "TEL";
  options.before = std::string(1, digitNow);  // not = "0": GCC 12 -O3 warns falsely (-Wrestrict)
  options.after = std::string(1, NextDigit());
  digitNow = NextDigit();
  options.tables = {{path.string(), path}};
  std::ostringstream out, err;
  return cli::RunTables(options, out, err, false) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder = argc > 1 ? argv[1] : "/tmp";
  const uint32_t records = argc > 2 ? static_cast<uint32_t>(std::stoul(argv[2])) : 1'000'000;
  const int runs = argc > 3 ? std::stoi(argv[3]) : 7;
  const std::filesystem::path table = folder / "KORVANE_CLI_BENCH.DBF";
  if (!MakeDirectoryTable(table, records)) return 1;

  std::vector<double> cat, engine, walk, loop, cli;
  long cliPeakKiB = 0;
  Spawn({"/bin/cat", table.string()});  // warms the cache
  for (int i = 0; i < runs; ++i) {
    cat.push_back(Spawn({"/bin/cat", table.string()}).seconds);
    engine.push_back(TimeOf([&] { return EngineJob(table); }));
    walk.push_back(TimeOf([&] { return bench::IdleWalk(table); }));
    loop.push_back(TimeOf([&] { return RunLoopInProcess(table); }));
    const std::string from(1, digitNow), to(1, NextDigit());
    digitNow = NextDigit();
    const ProcessRun run = Spawn({KORVANE_CLI_PATH, "--champ", "TEL", "--avant", from, "--apres", to, table.string()});
    if (run.status != 0) {
      std::fprintf(stderr, "korvane-cli exited with %d\n", run.status);
      return 1;
    }
    cli.push_back(run.seconds);
    cliPeakKiB = std::max(cliPeakKiB, run.peakKiB);
  }

  const double size = static_cast<double>(std::filesystem::file_size(table));
  std::printf("table: %u records, %.1f MiB, %d runs, medians (warm cache)\n", records, size / (1 << 20), runs);
  std::printf("  cat FILE > /dev/null          %8.1f ms\n", Median(cat) * 1e3);
  std::printf("  engine job (table API)        %8.1f ms   %.2fx cat\n", Median(engine) * 1e3,
              Median(engine) / Median(cat));
  std::printf("  prefix walk in process        %8.1f ms   %.2fx engine job\n", Median(walk) * 1e3,
              Median(walk) / Median(engine));
  std::printf("  korvane-cli's loop in process %8.1f ms   %.2fx engine job\n", Median(loop) * 1e3,
              Median(loop) / Median(engine));
  std::printf("  korvane-cli                   %8.1f ms   %.2fx engine job, %.2fx cat\n", Median(cli) * 1e3,
              Median(cli) / Median(engine), Median(cli) / Median(cat));
  std::printf("  korvane-cli per record        %8.1f ns more than the engine job\n",
              (Median(cli) - Median(engine)) / records * 1e9);
  std::printf("  korvane-cli peak memory       %8.1f MiB\n", static_cast<double>(cliPeakKiB) / 1024);
  return 0;
}
