#include "dbf/undo.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "dbf/field_choice.h"
#include "dbf/journal.h"
#include "dbf/journal_hash.h"
#include "dbf/journal_store.h"
#include "dbf/table.h"

namespace dbf {
namespace {

std::string ByteText(std::string_view bytes) {
  if (bytes.size() != 1) return "« " + std::string(bytes) + " »";
  const auto value = static_cast<unsigned char>(bytes[0]);
  if (value >= 0x20 && value < 0x7F) return "« " + std::string(bytes) + " »";
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("l'octet 0x") + kHex[value >> 4] + kHex[value & 0xF];
}

Error ChangedSince(const std::string& what) { return Error{ErrorKind::ChangedSinceRun, what}; }

bool Exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// The jobs of a table, newest last: its folder's, after the journal that
// earlier versions kept.
struct JobList {
  std::filesystem::path folder;
  std::vector<std::filesystem::path> jobs;
  std::optional<std::filesystem::path> legacy;
  bool folderExists = false;
};

Result<JobList> ListJobs(Env& env, const std::filesystem::path& table) {
  JobList list;
  auto folder = TableJournalFolder(env, table, false);
  if (!folder) return std::unexpected(folder.error());
  list.folder = *folder;
  list.folderExists = Exists(*folder);
  auto legacy = LegacyJournalPath(env, table);
  if (!legacy) return std::unexpected(legacy.error());
  if (Exists(*legacy)) {
    list.legacy = *legacy;
    list.jobs.push_back(*legacy);
  }
  if (list.folderExists) {
    auto numbers = JobNumbers(env, *folder);
    if (!numbers) return std::unexpected(numbers.error());
    for (const uint64_t number : *numbers) list.jobs.push_back(JobPath(*folder, number));
  }
  return list;
}

Result<ScannedJob> Scan(Env& env, const JobList& list, const std::filesystem::path& path, uint64_t most) {
  if (list.legacy && path == *list.legacy) return ScanLegacyJob(env, path, most);
  return ScanJob(env, path, most);
}

uint64_t MostFor(const Table& table) {
  uint32_t widest = 1;
  for (const FieldInfo& field : table.Fields()) widest = std::max(widest, field.width);
  return MostJournalBytes(table.RecordCount(), widest);
}

// Everything about the job's head and the table that must hold before a
// byte is read for the entries.
Result<size_t> CheckHead(const ScannedJob& job, const std::filesystem::path& path, const Table& table) {
  const journal::JobHead& head = job.head;
  if (head.tablePath != PathBytes(JournalKey(path)))
    return Fail(ErrorKind::Journal, "Le journal « " + PathBytes(job.path.filename()) +
                                        " » décrit une autre table : il n'est pas cru, la table n'est pas touchée.");
  if (job.legacy && !job.parts.front().end)
    return Fail(ErrorKind::Journal,
                "La dernière transformation de cette table, faite par une version antérieure de Korvane, ne s'est "
                "pas terminée normalement : son journal peut manquer des derniers enregistrements écrits, elle ne "
                "peut donc pas être annulée.");
  auto identity = IdentityOf(table.Environment(), path);
  if (!identity) return std::unexpected(identity.error());
  if (identity->device != head.identity.device || identity->inode != head.identity.inode)
    return std::unexpected(
        ChangedSince("Ce n'est plus le fichier que la dernière transformation a modifié : il a été remplacé depuis."));
  if (identity->size != head.identity.size)
    return std::unexpected(ChangedSince("La taille de la table a changé depuis la dernière transformation (" +
                                        std::to_string(identity->size) + " octets au lieu de " +
                                        std::to_string(head.identity.size) + ")."));
  // The job's field by its name and its place: of two fields of one name,
  // the one the job changed.
  std::optional<size_t> found;
  for (size_t i = 0; i < table.Fields().size() && !found; ++i)
    if (table.Fields()[i].name == head.fieldName && table.Fields()[i].offset == head.fieldOffset) found = i;
  if (!found || table.Fields()[*found].width != head.fieldWidth || table.RecordCount() != head.recordCount)
    return std::unexpected(ChangedSince("La structure de la table a changé depuis la dernière transformation."));
  // The header holds the date before the job or one that a run of it wrote.
  std::vector<journal::DateBytes> dates{job.parts.front().start.dateBefore};
  for (const ScannedPart& part : job.parts) {
    if (!job.legacy) dates.push_back(part.start.dateWritten);
    if (part.end && part.end->dateWritten) dates.push_back(*part.end->dateWritten);
  }
  if (job.legacy && job.parts.front().end->dateWritten) dates = {*job.parts.front().end->dateWritten};
  if (std::find(dates.begin(), dates.end(), table.OpenedDate()) == dates.end())
    return std::unexpected(
        ChangedSince("La date de dernière mise à jour de la table a changé depuis la dernière transformation."));
  return *found;
}

// Whether the bytes at `at` are `expected`; most spans are one byte.
bool SameBytes(const char* at, std::string_view expected) {
  if (expected.size() == 1) return *at == expected.front();
  return std::memcmp(at, expected.data(), expected.size()) == 0;
}

// Reads every entry and checks it against the table: how many records hold
// their bytes after (to be given back). The table is read block after block
// from the first to the last on the way, so that its flags are all seen and
// its first write needs no other pass: the undo reads the table twice, this
// check and the writes.
Result<int64_t> CheckEntries(const ScannedJob& job, Table& table, size_t field) {
  const journal::JobHead& head = job.head;
  int64_t pending = 0;
  int64_t next = 1;  // the first record of the first block not read yet
  const int64_t perBlock = std::max<int64_t>(1, table.BlockRecords());
  auto readUpTo = [&](int64_t record) -> Result<void> {
    for (; next <= record; next += perBlock)
      if (auto moved = table.Go(next); !moved) return moved;
    return {};
  };
  for (size_t p = 0; p < job.parts.size(); ++p) {
    const ScannedPart& part = job.parts[p];
    int64_t planned = 0;
    uint64_t fingerprints = 0;
    const bool wholePlan = !job.legacy && !part.voidFrom;
    auto checked = ForEachEntry(job, p, [&](const journal::Entry& entry) -> Result<void> {
      if (entry.record < 1 || entry.record > head.recordCount || entry.offset + entry.before.size() > head.fieldWidth ||
          entry.before.size() != entry.after.size())
        return std::unexpected(DamagedJournal(job.path, "entrée hors de la table"));
      if (auto read = readUpTo(entry.record); !read) return read;
      if (auto moved = table.Go(entry.record); !moved) return moved;
      const char* at = table.FieldBytes(field).data() + entry.offset;
      if (SameBytes(at, entry.after)) {
        ++pending;
      } else if (!SameBytes(at, entry.before)) {
        const std::string_view now(at, entry.before.size());
        return std::unexpected(ChangedSince("L'enregistrement n° " + std::to_string(entry.record) +
                                            " a été modifié depuis la dernière transformation : le champ « " +
                                            head.fieldName + " » porte " + ByteText(now) + " au lieu de " +
                                            ByteText(entry.after) + " (ou de " + ByteText(entry.before) +
                                            " avant elle)."));
      }
      ++planned;
      if (wholePlan) {
        const size_t begin = head.fieldOffset + entry.offset;
        fingerprints += journal::RecordFingerprint(entry.record, table.RecordBytes(), begin,
                                                   begin + entry.before.size());
      }
      return {};
    });
    if (!checked) return std::unexpected(checked.error());
    if (wholePlan && (planned != part.seal.entries || fingerprints != part.seal.fingerprints))
      return std::unexpected(ChangedSince(
          "Le contenu de la table n'est plus celui que la dernière transformation a laissé dans les enregistrements "
          "qu'elle a changés : ce n'est plus le même fichier (copié par-dessus, ou recréé), ou un autre programme "
          "les a modifiés depuis."));
  }
  if (auto read = readUpTo(head.recordCount); !read) return std::unexpected(read.error());
  table.EveryFlagSeen();
  return pending;
}

}  // namespace

Result<std::optional<LastRun>> FindLastRun(const std::filesystem::path& table, Env& env) {
  auto list = ListJobs(env, table);
  if (!list) return std::unexpected(list.error());
  if (list->jobs.empty()) return std::optional<LastRun>();
  // Without the table, the bound is the largest any table could need.
  auto job = Scan(env, *list, list->jobs.back(), UINT64_MAX);
  if (!job) return std::unexpected(job.error());
  LastRun last;
  last.field = job->head.fieldName;
  last.parts = static_cast<int>(job->parts.size());
  last.jobs = list->jobs.size();
  for (const ScannedPart& part : job->parts) {
    if (part.end) last.changed += part.end->changed;
    last.counted = last.counted && part.end.has_value();
  }
  last.ended = job->parts.back().end && job->parts.back().end->completed;
  return std::optional<LastRun>(last);
}

namespace {

// The newest job of `table` and what its checks found: the field it
// changed and how many of its records hold their bytes after.
struct CheckedJob {
  ScannedJob job;
  size_t field = 0;
  int64_t pending = 0;
};

// Every check an undo makes before its first write, its refusals told in
// `report`; the table is read but not written.
std::optional<CheckedJob> CheckNewestJob(const std::filesystem::path& path, Table& table, UndoReport& report) {
  Env& env = table.Environment();
  auto list = ListJobs(env, path);
  if (!list) {
    report.error = list.error();
    return std::nullopt;
  }
  if (list->jobs.empty()) {
    report.end = UndoEnd::NothingToUndo;
    report.undoneBefore = list->folderExists;
    report.olderDropped = list->folderExists && Exists(list->folder / kDroppedMarker);
    report.error = Error{
        ErrorKind::Journal,
        report.undoneBefore
            ? std::string("Il n'y a plus rien à annuler : toutes les transformations enregistrées de "
                          "cette table ont été annulées") +
                  (report.olderDropped ? " (les plus anciennes, au-delà des " + std::to_string(kKeptJobs) +
                                             " dernières, ne sont pas gardées)."
                                       : ".")
            : "Il n'y a rien à annuler : aucune transformation de cette table n'est enregistrée."};
    return std::nullopt;
  }
  report.left = list->jobs.size() - 1;
  auto job = Scan(env, *list, list->jobs.back(), MostFor(table));
  if (!job) {
    report.error = job.error();
    return std::nullopt;
  }
  report.parts = static_cast<int>(job->parts.size());
  report.interrupted = !(job->parts.back().end && job->parts.back().end->completed);
  auto field = CheckHead(*job, path, table);
  if (!field) {
    report.error = field.error();
    return std::nullopt;
  }
  report.field = FieldChoiceText(table.Fields(), *field);
  auto pending = CheckEntries(*job, table, *field);
  if (!pending) {
    report.error = pending.error();
    return std::nullopt;
  }
  return CheckedJob{std::move(*job), *field, *pending};
}

}  // namespace

UndoReport UndoLastRun(const std::filesystem::path& path, std::optional<size_t> blockBytes, Env& env) {
  UndoReport report;
  Context context = ProgramContext();
  if (blockBytes) context.SetBlockBytes(*blockBytes);
  context.SetEnvironment(env);
  auto opened = context.Open(path);
  if (!opened) {
    report.error = opened.error();
    return report;
  }
  Table& table = *opened;
  std::optional<CheckedJob> checked = CheckNewestJob(path, table, report);
  if (!checked) return report;
  ScannedJob& job = checked->job;
  const size_t field = checked->field;

  auto fail = [&](const Error& error) {
    report.end = table.Written() ? UndoEnd::Failed : UndoEnd::Refused;
    report.error = error;
    (void)table.Close();
    return report;
  };
  // The header's date goes back with the records; when every record is
  // back already (an undo stopped after its writes), the date alone.
  const journal::DateBytes dateBefore = job.parts.front().start.dateBefore;
  table.SetDateOnClose(dateBefore);
  const bool dateOnly = checked->pending == 0 && table.OpenedDate() != dateBefore;
  bool dated = false;
  const uint32_t here[] = {0};  // the current record, for Patched
  const size_t fieldOffset = table.Fields()[field].offset;
  for (size_t p = job.parts.size(); p-- > 0;) {
    auto applied = ForEachEntry(job, p, [&](const journal::Entry& entry) -> Result<void> {
      if (auto moved = table.Go(entry.record); !moved) return moved;
      // The bytes before put back in place in the held block (the check saw
      // that the span lies in the field), and the field marked as assigned.
      char* span = table.Held().bytes + fieldOffset + entry.offset;
      const bool back = SameBytes(span, entry.before);
      if (back && (!dateOnly || dated)) return {};
      dated = true;
      std::memcpy(span, entry.before.data(), entry.before.size());
      if (auto marked = table.Patched(field, here); !marked) return marked;
      if (!back) ++report.restored;
      return {};
    });
    if (!applied) return fail(applied.error());
    if (dateOnly) break;
  }
  if (auto closed = table.Close(); !closed) return fail(closed.error());
  report.end = UndoEnd::Done;

  job.reader.Close();
  if (auto removed = RemoveJournal(env, job.path); !removed)
    report.journalLeft = Error{
        ErrorKind::Journal,
        "Le journal de la transformation annulée n'a pas pu être supprimé : " + removed.error().message};
  return report;
}

UndoReport CheckLastRun(const std::filesystem::path& path, Env& env) {
  UndoReport report;
  Context context = ProgramContext();
  context.SetReadOnly(true);
  context.SetEnvironment(env);
  auto opened = context.Open(path);
  if (!opened) {
    report.error = opened.error();
    return report;
  }
  if (CheckNewestJob(path, *opened, report)) report.end = UndoEnd::Done;
  (void)opened->Close();
  return report;
}

}  // namespace dbf
