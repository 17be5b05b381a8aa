// libFuzzer target: any bytes, written to a temporary file, go through the
// open, the listing (as korvane-cli prints it), a walk that reads every field
// and rewrites a leading 0 as 7, and the prefix walk itself (simulated, then
// real, then stopped or failed part-way, with korvane-cli's result lines). Besides the
// sanitizers, it checks what the program promises the user: a refused file
// is left as it was, and a run changes no byte but a field's first '0' (now
// '7') and the three date bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/list_fields.h"
#include "cli/table_report.h"
#include "dbf/prefix_walk.h"
#include "dbf/field_choice.h"
#include "dbf/table.h"
#include "tools/test_env.h"

namespace {

// The table, alone in a folder of its own: the engine looks for an index
// beside a table, so a shared folder's other files would make the same
// input take other paths from one run to the next. The folder is the first
// free korvane-fuzz-N, so that a run in an empty TMPDIR (tools/fuzz.sh) sees
// the same name every time: the fuzzer takes bytes the target compares
// into its inputs, names included. The names are never freed: the handler
// that removes the files at exit runs after the static objects are gone.
struct Scratch {
  std::string folder;
  std::string table;
};

const Scratch& ScratchFiles() {
  static const Scratch* scratch = [] {
    const char* dir = std::getenv("TMPDIR");
    const std::string base = std::string(dir != nullptr ? dir : "/tmp") + "/korvane-fuzz-";
    auto* made = new Scratch;
    for (int n = 0;; ++n) {
      made->folder = base + std::to_string(n);
      if (mkdir(made->folder.c_str(), 0700) == 0) break;
      if (errno != EEXIST || n == 100000) std::abort();
    }
    made->table = made->folder + "/ANNUAIRE.DBF";
    const int fd = open(made->table.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) std::abort();
    close(fd);
    (void)std::atexit([] {
      unlink(ScratchFiles().table.c_str());
      rmdir(ScratchFiles().folder.c_str());
    });
    return made;
  }();
  return *scratch;
}

const std::string& ScratchPath() { return ScratchFiles().table; }

void WriteFile(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) std::abort();
  if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  close(fd);
}

std::string ReadFile(const std::string& path) {
  std::string out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) std::abort();
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, got);
  (void)std::fclose(f);  // read only: nothing to lose
  return out;
}

void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "promise broken: %s\n", what);
    std::abort();
  }
}

// Every changed byte is a '0' made '7', or a date byte; `rewrites` of them
// at most (a rewrite may land on a byte a simulation saw, never elsewhere).
void CheckOnlyPrefixesChanged(std::string_view before, std::string_view after, int64_t rewrites) {
  Check(before.size() == after.size(), "the file size changed");
  int64_t changed = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i] || (i >= 1 && i <= 3)) continue;
    Check(before[i] == '0' && after[i] == '7', "a byte other than a prefix changed");
    ++changed;
  }
  Check(changed <= rewrites, "more bytes changed than records rewritten");
}

// Opens, lists, walks every field of every record, rewrites `field`'s
// leading 0 as 7; gives how many records were assigned.
int64_t WalkAndRewrite(const std::string& path, uint8_t fieldChoice, bool& opened) {
  auto table = dbf::ProgramContext().Open(path);
  opened = table.has_value();
  if (!table) {
    Check(!table.error().message.empty(), "a refusal without a message");
    return 0;
  }
  const auto& fields = table->Fields();
  for (size_t f = 0; f < fields.size(); ++f) {
    const auto found = table->FindField(dbf::FieldChoiceText(fields, f));
    Check(found == f, "a listed field is not found by the name it is listed with");
  }
  Check(table->RecordCount() >= 0, "a negative record count");
  Check(!cli::FormatFieldListing(fields, table->RecordCount()).empty(), "an empty listing");
  if (!table->Top()) return 0;
  const size_t rewritten = fields.empty() ? 0 : fieldChoice % fields.size();
  int64_t assigned = 0;
  while (!table->Eof()) {
    for (size_t f = 0; f < fields.size(); ++f) {
      Check(table->FieldBytes(f).size() == fields[f].width, "a field's bytes are not its width");
    }
    (void)table->Deleted();
    if (!fields.empty()) {
      std::string text(table->FieldBytes(rewritten));
      if (!text.empty() && text[0] == '0') {
        text[0] = '7';
        if (table->Assign(rewritten, text)) ++assigned;
      }
    }
    if (!table->Skip()) break;
  }
  (void)table->Close();
  return assigned;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = ScratchPath();
  // The last byte picks the field the walks rewrite; the rest is the file.
  const uint8_t fieldChoice = size > 0 ? data[size - 1] : 0;
  const std::string_view original(reinterpret_cast<const char*>(data), size);
  WriteFile(path, original);

  bool opened = false;
  const int64_t assigned = WalkAndRewrite(path, fieldChoice, opened);
  const std::string afterWalk = ReadFile(path);
  if (!opened) {
    Check(afterWalk == original, "a refused file was written");
    return 0;
  }
  CheckOnlyPrefixesChanged(original, afterWalk, assigned);

  // The prefix walk, on the field the walk above rewrote, from the start.
  WriteFile(path, original);
  std::string fieldName;
  {
    auto table = dbf::ProgramContext().Open(path);
    Check(table.has_value(), "a table opened once is refused the second time");
    if (!table->Fields().empty()) fieldName = table->Fields()[fieldChoice % table->Fields().size()].name;
  }
  dbf::PrefixWalkHooks hooks;
  hooks.digits = [] { return dbf::PrefixDigits{"0", "7"}; };
  hooks.started = [](int64_t) {};
  hooks.afterRecord = [](int64_t) { return true; };
  dbf::PrefixWalkRequest request{path, fieldName, true};
  const dbf::PrefixWalkReport simulated = dbf::RunPrefixWalk(request, hooks);
  Check(ReadFile(path) == original, "a simulation wrote the file");
  request.simulate = false;
  const dbf::PrefixWalkReport report = dbf::RunPrefixWalk(request, hooks);
  Check(report.visited <= report.recordCount && report.changed <= report.visited, "counts out of order");
  if (report.end == dbf::WalkEnd::Refused) {
    Check(ReadFile(path) == original, "a refused walk wrote the file");
    return 0;
  }
  if (report.end == dbf::WalkEnd::Completed && simulated.end == dbf::WalkEnd::Completed) {
    Check(report.changed == simulated.changed, "the simulation and the run disagree");
  }
  CheckOnlyPrefixesChanged(original, ReadFile(path), report.changed);

  // Once more from the start, stopped at a record boundary or failed by an
  // injected fault, both chosen by the input: what was written holds, the
  // rest is as it was, and the table is free afterwards.
  WriteFile(path, original);
  const uint8_t plan = size > 1 ? data[size - 2] : 0;
  const int64_t stopAfter = plan & 0x0F;
  test_env::TestEnv env;
  env.FailCall(static_cast<test_env::Op>((plan >> 4) & 0x03), 1 + ((plan >> 6) & 0x03), (plan & 1) ? 28 : 5);
  request.env = &env;
  hooks.afterRecord = [stopAfter](int64_t visited) { return visited < stopAfter; };
  // The digits fixed in the request this time, as korvane-cli gives them.
  hooks.digits = nullptr;
  request.digits = dbf::PrefixDigits{"0", "7"};
  const dbf::PrefixWalkReport stopped = dbf::RunPrefixWalk(request, hooks);
  const cli::TableOutcome said = cli::DescribeWalk(path, stopped, false);
  Check(said.done == (stopped.end == dbf::WalkEnd::Completed), "korvane-cli's verdict is not the walk's");
  Check(said.done || said.out.empty(), "an unfinished walk has a result line");
  Check(stopped.end != dbf::WalkEnd::Completed || stopped.visited == stopped.recordCount, "completed early");
  Check(stopped.end != dbf::WalkEnd::Interrupted || stopped.visited == std::max<int64_t>(1, stopAfter),
        "stopped off the boundary");
  if (stopped.end == dbf::WalkEnd::Refused) Check(ReadFile(path) == original, "a refused walk wrote the file");
  CheckOnlyPrefixesChanged(original, ReadFile(path), stopped.changed);
  Check(dbf::ProgramContext().Open(path).has_value(), "the table stayed locked after the walk");
  return 0;
}
