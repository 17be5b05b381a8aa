// Renumberings by korvane-cli, whole processes, warm cache: a prefix of equal
// length (04 -> 05) and a longer one (04 -> 014) against the one-digit run
// (0 -> 7), all three changing the same records, and the longer job done by a
// python3-dbf script as a peer. Each run starts from a fresh copy of the
// table (the copy is not timed), so that every run makes the same writes.
//
//   prefix_bench FOLDER RECORDS RUNS PEER_RUNS   (PEER_RUNS 0: no peer)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/spawn.h"
#include "bench/timing.h"
#include "tools/dbf_writer.h"

namespace {

using bench::Spawn;

// The directory of the benchmarks with room for a longer prefix: TEL is
// C 12 and holds ten digits, half of them beginning with 04; one record in
// twenty deleted. The same table on every machine.
bool MakeTable(const std::filesystem::path& path, uint32_t records) {
  dbf_writer::TableDesign design;
  design.fields = {{"NOM", 'C', 25}, {"PRENOM", 'C', 20}, {"TEL", 'C', 12}, {"VILLE", 'C', 30}, {"CP", 'N', 5}};
  const uintmax_t size = dbf_writer::HeaderLength(design) + uintmax_t{records} * dbf_writer::RecordLength(design) + 1;
  std::error_code error;
  if (std::filesystem::file_size(path, error) == size) return true;
  const char* noms[] = {"MARTIN", "BERNARD", "DUBOIS", "THOMAS", "ROBERT", "RICHARD", "PETIT", "DURAND"};
  const char* villes[] = {"PARIS", "LYON", "MARSEILLE", "TOULOUSE", "NANTES", "LILLE", "BORDEAUX", "NICE"};
  dbf_writer::StreamWriter writer(path, design, records);
  uint64_t seed = 88172645463325252ull;
  dbf_writer::Record record;
  record.values.resize(5);
  for (uint32_t i = 0; i < records; ++i) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    const uint64_t r = seed;
    record.values[0] = noms[r % 8];
    record.values[1] = "Jean";
    const std::string digits = std::to_string(10000000 + (r >> 16) % 90000000);  // eight digits
    record.values[2] = ((r >> 48) % 2 == 0 ? "04" : std::string(1, static_cast<char>('1' + (r >> 50) % 9)) + "1") +
                       digits;
    record.values[3] = villes[(r >> 56) % 8];
    record.values[4] = std::to_string(10000 + (r >> 20) % 85000);
    record.deleted = (r >> 40) % 20 == 0;
    writer.Add(record);
  }
  return writer.Finish();
}

struct Job {
  const char* name;
  std::vector<std::string> argv;  // the table's path is appended
  std::vector<double> seconds{};
  long peakKiB = 0;
};

void Line(const char* name, const std::vector<double>& values, double scale, const char* unit) {
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  std::printf("  %-34s %9.2f%s %9.2f%s %9.2f%s   (min median max)\n", name, sorted.front() * scale, unit,
              bench::Median(sorted) * scale, unit, sorted.back() * scale, unit);
}

// The ratios of two jobs' runs, paired run by run.
std::vector<double> Ratios(const Job& a, const Job& b) {
  std::vector<double> ratios;
  for (size_t i = 0; i < std::min(a.seconds.size(), b.seconds.size()); ++i)
    ratios.push_back(a.seconds[i] / b.seconds[i]);
  return ratios;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: prefix_bench FOLDER RECORDS RUNS PEER_RUNS\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const auto records = static_cast<uint32_t>(std::stoul(argv[2]));
  const int runs = std::stoi(argv[3]);
  const int peerRuns = std::stoi(argv[4]);
  const std::filesystem::path original = folder / ("korvane-prefix-" + std::to_string(records) + ".dbf");
  const std::filesystem::path table = folder / "KORVANE_PREFIX_RUN.DBF";
  if (!MakeTable(original, records)) return 1;

  const std::vector<std::string> cli = {KORVANE_CLI_PATH, "--champ", "TEL"};
  auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  Job cat{"cat", {"/bin/cat"}};
  Job one{"korvane-cli 0 -> 7 (one digit)", with(cli, {"--avant", "0", "--apres", "7"})};
  Job equal{"korvane-cli 04 -> 05 (equal length)", with(cli, {"--avant", "04", "--apres", "05"})};
  Job longer{"korvane-cli 04 -> 014 (longer)", with(cli, {"--avant", "04", "--apres", "014"})};
  Job peer{"python3-dbf 04 -> 014", {"/usr/bin/python3", KORVANE_PREFIX_PEER, "TEL", "04", "014"}};

  auto timed = [&](Job& job) {
    std::filesystem::copy_file(original, table, std::filesystem::copy_options::overwrite_existing);
    Spawn({"/bin/cat", table.string()});  // the copy, warm in the cache as the others
    bench::ProcessRun run = Spawn(with(job.argv, {table.string()}));
    if (run.status != 0) {
      std::fprintf(stderr, "%s exited with %d\n", job.name, run.status);
      std::exit(1);
    }
    job.seconds.push_back(run.seconds);
    job.peakKiB = std::max(job.peakKiB, run.peakKiB);
  };
  for (int i = 0; i < runs; ++i) {
    for (Job* job : {&cat, &one, &equal, &longer}) timed(*job);
  }
  for (int i = 0; i < peerRuns; ++i) timed(peer);

  const double size = static_cast<double>(std::filesystem::file_size(original));
  std::printf("== %u records, %.1f MiB, in %s, %d runs (peer: %d), warm cache\n", records, size / (1 << 20),
              folder.c_str(), runs, peerRuns);
  for (const Job* job : {&cat, &one, &equal, &longer}) Line(job->name, job->seconds, 1e3, "ms");
  if (peerRuns > 0) Line(peer.name, peer.seconds, 1e3, "ms");
  Line("equal length / one digit", Ratios(equal, one), 1, "x ");
  Line("longer / one digit", Ratios(longer, one), 1, "x ");
  Line("one digit / cat", Ratios(one, cat), 1, "x ");
  if (peerRuns > 0) Line("python3-dbf / korvane-cli (longer)", Ratios(peer, longer), 1, "x ");
  std::printf("  peak memory: one digit %.1f MiB, equal %.1f MiB, longer %.1f MiB\n", one.peakKiB / 1024.0,
              equal.peakKiB / 1024.0, longer.peakKiB / 1024.0);
  return 0;
}
