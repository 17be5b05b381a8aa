#include "dbf/undo.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "dbf/journal.h"
#include "dbf/journal_format.h"
#include "dbf/table.h"

namespace dbf {
namespace {

std::string ByteText(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  if (value >= 0x20 && value < 0x7F) return "« " + std::string(1, byte) + " »";
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("l'octet 0x") + kHex[value >> 4] + kHex[value & 0xF];
}

Error ChangedSince(const std::string& what) { return Error{ErrorKind::ChangedSinceRun, what}; }

Error NothingToUndo() {
  return Error{ErrorKind::Journal, "Il n'y a rien à annuler : aucune transformation de cette table n'est enregistrée."};
}

struct LoadedJournal {
  std::filesystem::path where;
  std::string bytes;
  journal::Journal journal;
};

// The journal of `table`'s last run; nothing when there is none (or it names
// another table whose journal's name happens to be the same).
Result<std::optional<LoadedJournal>> LoadJournal(const std::filesystem::path& table) {
  auto where = JournalPathFor(table);
  if (!where) return std::unexpected(where.error());
  std::error_code error;
  if (!std::filesystem::exists(*where, error)) return std::optional<LoadedJournal>();
  std::ifstream in(*where, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad())
    return Fail(ErrorKind::Journal, "Le journal de la dernière transformation ne peut pas être lu.");
  std::optional<LoadedJournal> loaded(LoadedJournal{*where, std::move(bytes), {}});
  auto decoded = journal::DecodeJournal(loaded->bytes);
  if (!decoded) return std::unexpected(decoded.error());
  loaded->journal = *decoded;
  const std::u8string key = JournalKey(table).u8string();
  if (loaded->journal.run.tablePath != std::string(key.begin(), key.end())) return std::optional<LoadedJournal>();
  return loaded;
}

// Everything that must hold before a byte is written.
Result<void> Check(const journal::Journal& journal, const std::filesystem::path& path, Table& table,
                   size_t& field) {
  const journal::RunDescription& run = journal.run;
  if (!journal.ended)
    return Fail(ErrorKind::Journal,
                "La dernière transformation de cette table ne s'est pas terminée normalement (programme tué, "
                "panne) : son journal peut manquer des derniers enregistrements écrits, elle ne peut donc pas être "
                "annulée. Relancer la même transformation la termine.");
  auto identity = IdentityOf(path);
  if (!identity) return std::unexpected(identity.error());
  if (identity->device != run.identity.device || identity->inode != run.identity.inode)
    return std::unexpected(ChangedSince(
        "Ce n'est plus le fichier que la dernière transformation a modifié : il a été remplacé depuis."));
  if (identity->size != run.identity.size)
    return std::unexpected(ChangedSince("La taille de la table a changé depuis la dernière transformation (" +
                                        std::to_string(identity->size) + " octets au lieu de " +
                                        std::to_string(run.identity.size) + ")."));
  // The run's field by its name and its place: of two fields of one name,
  // the one the run changed.
  std::optional<size_t> found;
  for (size_t i = 0; i < table.Fields().size() && !found; ++i)
    if (table.Fields()[i].name == run.fieldName && table.Fields()[i].offset == run.fieldOffset) found = i;
  if (!found || table.Fields()[*found].width != run.fieldWidth || table.RecordCount() != run.recordCount)
    return std::unexpected(ChangedSince("La structure de la table a changé depuis la dernière transformation."));
  field = *found;
  if (journal.dateAfter && table.OpenedDate() != *journal.dateAfter)
    return std::unexpected(ChangedSince(
        "La date de dernière mise à jour de la table a changé depuis la dernière transformation."));

  journal::ChangeReader reader(journal.changes);
  while (const std::optional<journal::Change> change = reader.Next()) {
    if (auto moved = table.Go(change->record); !moved) return moved;
    const char now = table.FieldBytes(field).front();
    if (now == change->after || (change->uncertain && now == change->before)) continue;
    return std::unexpected(ChangedSince("L'enregistrement n° " + std::to_string(change->record) +
                                        " a été modifié depuis la dernière transformation : le premier caractère "
                                        "du champ « " + run.fieldName + " » est " + ByteText(now) +
                                        " au lieu de " + ByteText(change->after) + "."));
  }
  return {};
}

}  // namespace

Result<std::optional<LastRun>> FindLastRun(const std::filesystem::path& table) {
  auto loaded = LoadJournal(table);
  if (!loaded) return std::unexpected(loaded.error());
  if (!*loaded) return std::optional<LastRun>();
  const journal::Journal& journal = (*loaded)->journal;
  return std::optional<LastRun>(LastRun{journal.count, journal.run.fieldName, journal.ended});
}

UndoReport UndoLastRun(const std::filesystem::path& path) {
  UndoReport report;
  Context context = ProgramContext();
  auto opened = context.Open(path);
  if (!opened) {
    report.error = opened.error();
    return report;
  }
  Table& table = *opened;

  auto loaded = LoadJournal(path);
  if (!loaded) {
    report.error = loaded.error();
    return report;
  }
  if (!*loaded) {
    report.end = UndoEnd::NothingToUndo;
    report.error = NothingToUndo();
    return report;
  }
  const journal::Journal& journal = (*loaded)->journal;
  size_t field = 0;
  if (auto checked = Check(journal, path, table, field); !checked) {
    report.error = checked.error();
    return report;
  }

  // Every journaled record is written, those already holding their byte
  // before too: the header's date then goes back even when the run's only
  // write failed before reaching the file.
  table.SetDateOnClose(journal.run.dateBefore);
  std::string bytes;
  journal::ChangeReader reader(journal.changes);
  auto fail = [&](const Error& error) {
    report.end = table.Written() ? UndoEnd::Failed : UndoEnd::Refused;
    report.error = error;
    (void)table.Close();
    return report;
  };
  while (const std::optional<journal::Change> change = reader.Next()) {
    if (auto moved = table.Go(change->record); !moved) return fail(moved.error());
    bytes.assign(table.FieldBytes(field));
    bytes.front() = change->before;
    if (auto assigned = table.Assign(field, bytes); !assigned) return fail(assigned.error());
    ++report.restored;
  }
  if (auto closed = table.Close(); !closed) return fail(closed.error());
  report.end = UndoEnd::Done;

  std::error_code error;
  if (!std::filesystem::remove((*loaded)->where, error) || error)
    report.journalLeft = Error{ErrorKind::Journal, "Le journal de la transformation annulée n'a pas pu être supprimé."};
  return report;
}

UndoReport CheckLastRun(const std::filesystem::path& path) {
  UndoReport report;
  Context context = ProgramContext();
  context.SetReadOnly(true);
  auto opened = context.Open(path);
  if (!opened) {
    report.error = opened.error();
    return report;
  }
  auto loaded = LoadJournal(path);
  if (!loaded) {
    report.error = loaded.error();
    return report;
  }
  if (!*loaded) {
    report.end = UndoEnd::NothingToUndo;
    report.error = NothingToUndo();
    return report;
  }
  size_t field = 0;
  if (auto checked = Check((*loaded)->journal, path, *opened, field); !checked) {
    report.error = checked.error();
    return report;
  }
  report.end = UndoEnd::Done;
  return report;
}

}  // namespace dbf
