// Whole processes against the floor, side by side in one run, warm cache:
// `cat TABLE > /dev/null`, the floor program (this one, `floor TABLE`: one
// pread of every 128 KiB block, the matching records' first byte patched,
// one pwrite of every run of dirty pages, one fsync), korvane-cli's run and
// its undo. Each round runs 0 -> 9 and then undoes it, so that the table is
// the same at the start of every round and both take real writes. Figures
// are ratios computed within each round (the same load for both sides), then
// min / median / max over the rounds.
//
//   floor_bench floor TABLE                  the floor program alone
//   floor_bench job FOLDER RECORDS [RUNS]    cat, floor, run, undo; peak memory
//   floor_bench folders FOLDER [RUNS]        1,000 tables of 100 records in one
//                                            folder against ten folders of 100
//
// KORVANE_CLI=PATH times that korvane-cli instead of the one built here.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/directory_table.h"
#include "bench/spawn.h"
#include "bench/timing.h"

namespace {

using bench::ProcessRun;
using bench::Spawn;

constexpr size_t kFloorBlock = 128 << 10;
constexpr uint64_t kPage = 4096;

uint32_t Le16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// The floor: what any program doing this job must at least do to the file.
int Floor(const char* path) {
  const int fd = open(path, O_RDWR);
  if (fd < 0) return 2;
  unsigned char header[32];
  if (pread(fd, header, sizeof header, 0) != sizeof header) return 2;
  const uint32_t headerLength = Le16(header + 8);
  const uint32_t recordLength = Le16(header + 10);
  uint32_t records = 0;
  std::memcpy(&records, header + 4, 4);
  std::vector<unsigned char> fields(headerLength);
  if (pread(fd, fields.data(), headerLength, 0) != static_cast<ssize_t>(headerLength)) return 2;
  size_t tel = 0;
  for (size_t at = 32, offset = 1; at + 32 <= headerLength && fields[at] != 0x0D; at += 32) {
    if (std::memcmp(&fields[at], "TEL", 4) == 0) tel = offset;
    offset += fields[at + 16];
  }
  if (tel == 0) return 2;
  const size_t perBlock = std::max<size_t>(1, kFloorBlock / recordLength);
  std::vector<char> block(perBlock * recordLength);
  for (uint64_t first = 0; first < records; first += perBlock) {
    const size_t count = std::min<uint64_t>(perBlock, records - first);
    const uint64_t base = headerLength + first * recordLength;
    const size_t bytes = count * recordLength;
    if (pread(fd, block.data(), bytes, static_cast<off_t>(base)) != static_cast<ssize_t>(bytes)) return 2;
    // The pages of the file that hold a patched byte, written back as runs
    // of consecutive pages, trimmed to the block.
    const uint64_t firstPage = base / kPage;
    std::vector<bool> dirty((base + bytes - 1) / kPage - firstPage + 1);
    for (size_t r = 0; r < count; ++r) {
      const size_t at = r * recordLength + tel;
      if (block[at] != '0') continue;
      block[at] = '0';
      dirty[(base + at) / kPage - firstPage] = true;
    }
    for (size_t p = 0; p < dirty.size();) {
      if (!dirty[p]) {
        ++p;
        continue;
      }
      const size_t from = p;
      while (p < dirty.size() && dirty[p]) ++p;
      const uint64_t begin = std::max(base, (firstPage + from) * kPage);
      const uint64_t end = std::min(base + bytes, (firstPage + p) * kPage);
      if (pwrite(fd, block.data() + (begin - base), end - begin, static_cast<off_t>(begin)) !=
          static_cast<ssize_t>(end - begin))
        return 2;
    }
  }
  if (fsync(fd) != 0) return 2;
  close(fd);
  return 0;
}

struct Spread {
  std::vector<double> values;
  void Add(double v) { values.push_back(v); }
  double Min() const { return *std::ranges::min_element(values); }
  double Max() const { return *std::ranges::max_element(values); }
  double Median() const { return bench::Median(values); }
};

void Print(const char* what, const Spread& s, const char* unit = "x") {
  std::printf("  %-34s %7.2f%s  %7.2f%s  %7.2f%s   (min median max)\n", what, s.Min(), unit, s.Median(), unit, s.Max(),
              unit);
}

ProcessRun MustRun(std::vector<std::string> argv) {
  const std::string name = argv.front();
  ProcessRun run = Spawn(std::move(argv));
  if (run.status != 0) {
    std::fprintf(stderr, "%s exited with %d\n", name.c_str(), run.status);
    std::exit(1);
  }
  return run;
}

// korvane-cli as built with the benchmark, or the one KORVANE_CLI names (to
// set another build beside this one, under the same load).
std::vector<std::string> Cli(std::vector<std::string> args) {
  const char* other = std::getenv("KORVANE_CLI");
  args.insert(args.begin(), other != nullptr && *other != '\0' ? other : KORVANE_CLI_PATH);
  return args;
}

int Job(const std::filesystem::path& folder, uint32_t records, int runs, const char* self) {
  const std::filesystem::path table = folder / ("KORVANE_FLOOR_" + std::to_string(records) + ".DBF");
  if (!MakeDirectoryTable(table, records)) return 1;
  Spread cat, floor, run, undo, floorCat, runCat, runFloor, undoRun;
  long peakKiB = 0, undoPeakKiB = 0;
  Spawn({"/bin/cat", table.string()});  // warms the cache
  for (int i = 0; i < runs; ++i) {
    const double c = MustRun({"/bin/cat", table.string()}).seconds;
    const double f = MustRun({self, "floor", table.string()}).seconds;
    const ProcessRun r = MustRun(Cli({"--champ", "TEL", "--avant", "0", "--apres", "9", table.string()}));
    const ProcessRun undone = MustRun(Cli({"--annuler", table.string()}));
    const double u = undone.seconds;
    peakKiB = std::max(peakKiB, r.peakKiB);
    undoPeakKiB = std::max(undoPeakKiB, undone.peakKiB);
    cat.Add(c * 1e3), floor.Add(f * 1e3), run.Add(r.seconds * 1e3), undo.Add(u * 1e3);
    floorCat.Add(f / c), runCat.Add(r.seconds / c), runFloor.Add(r.seconds / f), undoRun.Add(u / r.seconds);
  }
  std::printf("== %u records, %.1f MiB, in %s, %d rounds\n", records,
              static_cast<double>(std::filesystem::file_size(table)) / (1 << 20), folder.c_str(), runs);
  Print("cat", cat, "ms");
  Print("floor program", floor, "ms");
  Print("korvane-cli run 0 -> 9", run, "ms");
  Print("korvane-cli --annuler", undo, "ms");
  Print("floor / cat", floorCat);
  Print("run / cat", runCat);
  Print("run / floor", runFloor);
  Print("undo / run", undoRun);
  std::printf("  korvane-cli peak memory %.1f MiB, its undo %.1f MiB\n", static_cast<double>(peakKiB) / 1024,
              static_cast<double>(undoPeakKiB) / 1024);
  return 0;
}

int Folders(const std::filesystem::path& folder, int runs) {
  constexpr int kTables = 1000;
  constexpr uint32_t kRecords = 100;
  const std::filesystem::path one = folder / "korvane-floor-one", ten = folder / "korvane-floor-ten";
  std::vector<std::string> inOne, inTen;
  for (int i = 0; i < kTables; ++i) {
    char name[32], sub[16];
    std::snprintf(name, sizeof name, "T%04d.DBF", i);
    std::snprintf(sub, sizeof sub, "D%d", i / 100);
    const std::filesystem::path a = one / name, b = ten / sub / name;
    std::filesystem::create_directories(a.parent_path());
    std::filesystem::create_directories(b.parent_path());
    if (!MakeDirectoryTable(a, kRecords) || !MakeDirectoryTable(b, kRecords)) return 1;
    inOne.push_back(a.string()), inTen.push_back(b.string());
  }
  auto with = [](std::vector<std::string> head, const std::vector<std::string>& tables) {
    head.insert(head.end(), tables.begin(), tables.end());
    return head;
  };
  const auto catOne = with({"/bin/cat"}, inOne), catTen = with({"/bin/cat"}, inTen);
  const auto runOne = with(Cli({"--champ", "TEL", "--avant", "0", "--apres", "9"}), inOne);
  const auto runTen = with(Cli({"--champ", "TEL", "--avant", "0", "--apres", "9"}), inTen);
  const auto undoOne = with(Cli({"--annuler"}), inOne), undoTen = with(Cli({"--annuler"}), inTen);
  Spread oneCat, tenCat, oneTen, undoOneRun;
  Spawn(catOne), Spawn(catTen);
  for (int i = 0; i < runs; ++i) {
    const double c1 = MustRun(catOne).seconds, r1 = MustRun(runOne).seconds, u1 = MustRun(undoOne).seconds;
    const double c10 = MustRun(catTen).seconds, r10 = MustRun(runTen).seconds;
    MustRun(undoTen);
    oneCat.Add(r1 / c1), tenCat.Add(r10 / c10), oneTen.Add(r1 / r10), undoOneRun.Add(u1 / r1);
  }
  std::printf("== %d tables of %u records, in %s, %d rounds\n", kTables, kRecords, folder.c_str(), runs);
  Print("one folder: run / cat", oneCat);
  Print("ten folders: run / cat", tenCat);
  Print("one folder / ten folders", oneTen);
  Print("one folder: undo / run", undoOneRun);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "floor" && argc == 3) return Floor(argv[2]);
  if (mode == "job" && argc >= 4)
    return Job(argv[2], static_cast<uint32_t>(std::stoul(argv[3])), argc > 4 ? std::stoi(argv[4]) : 9,
               "/proc/self/exe");
  if (mode == "folders" && argc >= 3) return Folders(argv[2], argc > 3 ? std::stoi(argv[3]) : 9);
  std::fprintf(stderr, "usage: floor_bench floor TABLE | job FOLDER RECORDS [RUNS] | folders FOLDER [RUNS]\n");
  return 2;
}
