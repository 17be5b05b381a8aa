// The engine's job on a large directory table, against `cat FILE > /dev/null`
// (the floor: one pass of reading) and shapelib's DBF functions doing the same
// job. The table API and shapelib jobs use old digit = new digit (each run
// makes the same writes); the program's walk, which writes only bytes that
// change, goes 0 -> 7 and back 7 -> 0 in turn, so that each of its runs
// writes the same records and the table is as it was after two.
//
//   engine_bench make FILE RECORDS      writes the table
//   engine_bench compare FILE [RUNS]    every job RUNS times (default 5), warm
//                                       cache, medians and ratios to cat
//   engine_bench JOB FILE               one job alone, for /usr/bin/time -v:
//                                       walk | nojournal | nochange | table | shapelib
#include <shapefil.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dbf/journal.h"
#include "dbf/prefix_walk.h"
#include "dbf/table.h"
#include "bench/directory_table.h"
#include "bench/timing.h"

extern char** environ;

namespace {

using bench::Clock;
using bench::Median;

// Where the program's walks left the table's numbers: beginning with 0 or 7.
char digitNow = '0';

// The program's walk, 0 -> 7 or 7 -> 0: every number beginning with the one
// rewritten, with its undo journal unless `journal` is false.
bool Walk(const char* path, std::string before, std::string after, bool journal = true) {
  const dbf::PrefixWalkReport report = dbf::RunPrefixWalk(
      {.table = path, .field = "TEL", .digits = {std::move(before), std::move(after)}, .journal = journal}, {});
  if (report.end != dbf::WalkEnd::Completed) {
    std::fprintf(stderr, "walk: %s\n", report.error ? report.error->message.c_str() : "?");
    return false;
  }
  return true;
}

bool Toggle(const char* path, bool journal) {
  const char to = digitNow == '0' ? '7' : '0';
  const bool done = Walk(path, std::string(1, digitNow), std::string(1, to), journal);
  if (done) digitNow = to;
  return done;
}

// The same job on the table's own calls, timing the close (writes of the
// last block, the date, fsync) apart.
double lastCloseSeconds = 0;
bool TableJob(const char* path) {
  dbf::Context context = dbf::ProgramContext();
  auto table = context.Open(path);
  if (!table) return false;
  const size_t tel = *table->FindField("TEL");
  if (!table->Top()) return false;
  char rewritten[10];
  while (!table->Eof()) {
    const std::string_view stored = table->FieldBytes(tel);
    if (stored[0] == '0') {
      std::memcpy(rewritten, stored.data(), sizeof rewritten);
      if (!table->Assign(tel, std::string_view(rewritten, sizeof rewritten))) return false;
    }
    if (!table->Skip()) return false;
  }
  const auto start = Clock::now();
  const bool closed = table->Close().has_value();
  lastCloseSeconds = bench::SecondsSince(start);
  return closed;
}

bool ShapelibJob(const char* path) {
  DBFHandle handle = DBFOpen(path, "r+b");
  if (!handle) return false;
  const int tel = DBFGetFieldIndex(handle, "TEL");
  const int count = DBFGetRecordCount(handle);
  for (int i = 0; i < count; ++i) {
    const char* value = DBFReadStringAttribute(handle, i, tel);
    if (value[0] == '0') {
      const std::string copy = value;
      DBFWriteStringAttribute(handle, i, tel, copy.c_str());
    }
  }
  DBFClose(handle);
  return true;
}

bool Cat(const char* path) {
  const std::string command = std::string("cat '") + path + "' > /dev/null";
  char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Job {
  const char* name;
  std::function<bool(const char*)> run;
  std::vector<double> seconds;
  std::vector<double> closeSeconds;
};

int Compare(const char* path, int runs) {
  std::vector<Job> jobs = {
      {"cat FILE > /dev/null", Cat, {}, {}},
      {"walk 0<->7 (the job)", [](const char* p) { return Toggle(p, true); }, {}, {}},
      {"walk 0<->7 without journal", [](const char* p) { return Toggle(p, false); }, {}, {}},
      {"walk that changes nothing", [](const char* p) { return Walk(p, "X", "0"); }, {}, {}},
      {"table calls 0->0", TableJob, {}, {}},
      {"shapelib 0->0", ShapelibJob, {}, {}},
  };
  for (Job& job : jobs) job.run(path);  // warm the cache and the code
  for (int round = 0; round < runs; ++round) {
    for (Job& job : jobs) {
      const auto start = Clock::now();
      if (!job.run(path)) {
        std::fprintf(stderr, "%s failed\n", job.name);
        return 1;
      }
      job.seconds.push_back(bench::SecondsSince(start));
      job.closeSeconds.push_back(lastCloseSeconds);
      lastCloseSeconds = 0;
    }
  }
  const double cat = Median(jobs[0].seconds);
  std::printf("%-28s %10s %8s\n", "job (median of runs)", "seconds", "x cat");
  for (const Job& job : jobs) {
    std::printf("%-28s %10.4f %8.2f", job.name, Median(job.seconds), Median(job.seconds) / cat);
    if (Median(job.closeSeconds) > 0) std::printf("   (close with fsync: %.4f s)", Median(job.closeSeconds));
    std::printf("\n");
  }
  std::printf("journal's cost: walk with / without journal = %.3f\n",
              Median(jobs[1].seconds) / Median(jobs[2].seconds));
  if (auto journal = dbf::NewestJournalPath(path); journal && *journal) {
    std::error_code error;
    std::printf("journal of the last run: %ju bytes, in %s\n",
                static_cast<uintmax_t>(std::filesystem::file_size(**journal, error)), (*journal)->c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc == 4)
    return MakeDirectoryTable(argv[2], static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10))) ? 0 : 1;
  if (mode == "compare" && argc >= 3) return Compare(argv[2], argc > 3 ? std::atoi(argv[3]) : 5);
  if (argc == 3) {
    // There and back: the table is as it was after.
    if (mode == "walk") return Toggle(argv[2], true) && Toggle(argv[2], true) ? 0 : 1;
    if (mode == "nojournal") return Toggle(argv[2], false) && Toggle(argv[2], false) ? 0 : 1;
    if (mode == "nochange") return Walk(argv[2], "X", "0") ? 0 : 1;
    if (mode == "table") return TableJob(argv[2]) ? 0 : 1;
    if (mode == "shapelib") return ShapelibJob(argv[2]) ? 0 : 1;
  }
  std::fprintf(
      stderr,
      "usage: engine_bench make FILE RECORDS | compare FILE [RUNS] | walk|nojournal|nochange|table|shapelib FILE\n");
  return 2;
}
