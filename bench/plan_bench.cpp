// The CPU time of the undo journal's plan, in-process and on one thread:
// the records of a directory table read into memory once, then copied a
// block of 1 MiB at a time into a buffer (as the pass before the first write
// reads them; the copy is not timed) and handed to the run's journal
// (RunJournal::Records), for the rule 0 -> 9 (the journal's own first-byte
// plan) and 01 -> 91 (a plan through the rule's function). Then the
// fingerprints alone, one a matching record of the block, as the undo's
// check computes them. Each figure is the thread's CPU time of one round
// over all the records; min / median / max over the rounds.
//
//   plan_bench make FILE RECORDS      writes the table
//   plan_bench time FILE [ROUNDS]     the three figures (default 9 rounds)
//
// The journal's file goes where XDG_STATE_HOME says (bench/plan.sh points it
// at a folder of its own); it is never published.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/directory_table.h"
#include "dbf/journal.h"
#include "dbf/journal_hash.h"
#include "dbf/table.h"

namespace {

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void Print(const char* what, std::vector<double> seconds, size_t records) {
  std::sort(seconds.begin(), seconds.end());
  const double median = seconds[seconds.size() / 2];
  std::printf("  %-34s %8.2fms %8.2fms %8.2fms   (min median max)  %5.2f ns a record\n", what, seconds.front() * 1e3,
              median * 1e3, seconds.back() * 1e3, median * 1e9 / static_cast<double>(records));
}

// The rule 01 -> 91 as a plan function: the field's first two bytes.
bool TwoDigits(std::string_view field, dbf::journal::Span& change) {
  if (field.size() < 2 || field[0] != '0' || field[1] != '1') return false;
  change.offset = 0;
  change.before.assign("01");
  change.after.assign("91");
  return true;
}

int Time(const char* path, int rounds) {
  auto table = dbf::ProgramContext().Open(path);
  if (!table) {
    std::fprintf(stderr, "%s: %s\n", path, table.error().message.c_str());
    return 1;
  }
  std::string file;
  if (FILE* in = std::fopen(path, "rb")) {
    std::fseek(in, 0, SEEK_END);
    file.resize(static_cast<size_t>(std::ftell(in)));
    std::fseek(in, 0, SEEK_SET);
    if (std::fread(file.data(), 1, file.size(), in) != file.size()) file.clear();
    std::fclose(in);
  }
  const size_t length = table->RecordLength();
  const auto count = static_cast<int64_t>(table->RecordCount());
  const size_t header = static_cast<uint8_t>(file[8]) | static_cast<size_t>(static_cast<uint8_t>(file[9])) << 8;
  if (file.size() < header + length * static_cast<size_t>(count)) {
    std::fprintf(stderr, "%s: shorter than its header says\n", path);
    return 1;
  }
  const char* records = file.data() + header;
  size_t field = 0;
  while (field < table->Fields().size() && table->Fields()[field].name != "TEL") ++field;
  if (field == table->Fields().size()) {
    std::fprintf(stderr, "%s: no field TEL\n", path);
    return 1;
  }
  const size_t offset = table->Fields()[field].offset;
  // The blocks the pass hands over: as many records as 1 MiB holds.
  const auto block = static_cast<int64_t>(std::max<size_t>(1, (size_t{1} << 20) / length));
  std::printf("== %lld records of %zu bytes, TEL at %zu, %d rounds\n", static_cast<long long>(count), length, offset,
              rounds);

  std::string buffer(static_cast<size_t>(block) * length, '\0');
  // The seconds of `job(first, n, records)` over every block of one round.
  auto blockRound = [&](auto job) {
    double seconds = 0;
    for (int64_t first = 0; first < count; first += block) {
      const int64_t n = std::min(block, count - first);
      std::memcpy(buffer.data(), records + static_cast<size_t>(first) * length, static_cast<size_t>(n) * length);
      const double start = ThreadSeconds();
      job(first, n, buffer.data());
      seconds += ThreadSeconds() - start;
    }
    return seconds;
  };
  auto planRounds = [&](const char* what, const char* before, const char* after,
                        std::optional<dbf::FirstBytePlan> firstByte) {
    dbf::RunJournal journal;
    journal.Prepare(path, *table, field, before, after, TwoDigits, firstByte);
    std::vector<double> seconds;
    for (int round = 0; round < rounds; ++round) {
      journal.Start(1);
      seconds.push_back(
          blockRound([&](int64_t first, int64_t n, const char* held) { journal.Records(0, first, n, held); }));
    }
    Print(what, seconds, static_cast<size_t>(count));
  };
  planRounds("plan 0 -> 9 (first byte)", "0", "9", dbf::FirstBytePlan{'0', '9'});
  planRounds("plan 01 -> 91 (rule's function)", "01", "91", std::nullopt);

  // The matching records of each block, found before the rounds: the
  // undo's check knows them from the journal's entries.
  std::vector<std::vector<int64_t>> matching;
  size_t matches = 0;
  for (int64_t first = 0; first < count; first += block) {
    std::vector<int64_t>& mine = matching.emplace_back();
    for (int64_t i = first; i < std::min(first + block, count); ++i)
      if (records[static_cast<size_t>(i) * length + offset] == '0') mine.push_back(i - first);
    matches += mine.size();
  }
  std::vector<double> seconds;
  uint64_t sum = 0;
  for (int round = 0; round < rounds; ++round) {
    sum = 0;
    seconds.push_back(blockRound([&](int64_t first, int64_t, const char* held) {
      for (const int64_t i : matching[static_cast<size_t>(first / block)])
        sum += dbf::journal::RecordFingerprint(
            first + i + 1, std::string_view(held + static_cast<size_t>(i) * length, length), offset, offset + 1);
    }));
  }
  Print("fingerprints of the matching", seconds, static_cast<size_t>(count));
  std::printf("  %zu matching records, their fingerprints' sum %016llx\n", matches,
              static_cast<unsigned long long>(sum));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc == 4)
    return MakeDirectoryTable(argv[2], static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10))) ? 0 : 1;
  if (mode == "time" && argc >= 3) return Time(argv[2], argc > 3 ? std::max(1, std::atoi(argv[3])) : 9);
  std::fprintf(stderr, "usage: plan_bench make FILE RECORDS | plan_bench time FILE [ROUNDS]\n");
  return 2;
}
