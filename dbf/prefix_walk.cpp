#include "dbf/prefix_walk.h"

#include "dbf/field_names.h"
#include "dbf/field_types.h"
#include "dbf/index_files.h"
#include "dbf/journal.h"
#include "dbf/prefix_rewrite.h"
#include "dbf/table.h"

namespace dbf {
namespace {

// A check that failed before anything reached the file (the table's flags,
// or a journal that cannot be made) refuses the run; anything else that stops
// it is a failure.
WalkEnd EndFor(const Error& error, const Table& table) {
  const bool beforeAnyWrite = error.kind == ErrorKind::Damaged || error.kind == ErrorKind::Interrupted ||
                              error.kind == ErrorKind::Journal;
  return beforeAnyWrite && !table.Written() ? WalkEnd::Refused : WalkEnd::Failed;
}

bool Matches(const PrefixDigits& digits, std::string_view stored) {
  return digits.before.size() == 1 && !stored.empty() && stored.front() == digits.before.front();
}

}  // namespace

PrefixWalkReport RunPrefixWalk(const PrefixWalkRequest& request, const PrefixWalkHooks& hooks) {
  PrefixWalkReport report;
  RunJournal journal;  // outlives the table, which tells it of its writes up to its close
  Context context = ProgramContext();
  // A simulation writes nothing: reading is all it needs, under a lock that
  // still keeps a writer out while it counts.
  context.SetReadOnly(request.simulate);
  if (request.blockBytes) context.SetBlockBytes(*request.blockBytes);
  auto opened = context.Open(request.table);
  if (!opened) {
    report.error = opened.error();
    return report;
  }
  Table& table = *opened;

  const auto field = table.FindField(request.field);
  if (!field) {
    // A table of flags only (a shapefile's features without attributes)
    // is said to be one: the user may never have seen its listing.
    const bool noField = table.Fields().empty();
    std::string message = request.field.empty() && noField
                              ? "La table ne déclare aucun champ : il n'y a rien à transformer."
                              : "La table n'a pas de champ « " + DecodeName(request.field, kUtf8CodePage) + " »" +
                                    (noField ? " : elle ne déclare aucun champ." : ".");
    report.error = Error{ErrorKind::NoSuchField, std::move(message)};
    return report;
  }
  const FieldInfo& info = table.Fields()[*field];
  if (!StoresCharacters(info.type)) {
    report.error = Error{ErrorKind::UnsupportedField, "Le champ « " + info.shown + " » " + NotTextReason(info.type)};
    return report;
  }

  // The command line's prefixes. One byte for one byte is the digits' walk,
  // the fast one, unless each match is to be told with its bytes.
  std::optional<PrefixChange> whole;
  PrefixDigits fixed = request.digits;
  if (request.prefixes) {
    const PrefixChange& change = *request.prefixes;
    if (change.before.empty() || change.after.empty()) {
      report.error = Error{ErrorKind::Misuse, "L'ancien et le nouveau préfixe doivent avoir au moins un caractère."};
      return report;
    }
    if (change.before.size() == 1 && change.after.size() == 1 && !hooks.matched) {
      fixed = PrefixDigits{change.before, change.after};
    } else {
      whole = change;
    }
    if (change.before.size() != change.after.size() && !HoldsMovableText(info.type)) {
      report.error = Error{ErrorKind::UnsupportedField, "Le champ « " + info.shown + " » " + FixedTextReason(info.type)};
      return report;
    }
  }
  const bool askDigits = hooks.digits && !request.prefixes;

  // Prefixes of more than one byte are not journaled yet: such a run says
  // that it cannot be undone.
  const bool journaled = !request.simulate && request.journal && !whole;
  if (journaled) {
    journal.Prepare(request.table, table, *field);
    table.SetWriteObserver(&journal);
  }

  report.recordCount = table.RecordCount();
  // Only records that reached the file put an index out of date, and only
  // an index file that is there: the header's production index flag alone
  // names a file that the reader of the table would look for beside it, and
  // when it is not there no index is left stale.
  auto noteIndex = [&] {
    report.indexOutOfDate = table.Written() && report.changed > 0 && HasIndexFileBeside(request.table);
  };
  auto stopWith = [&](const Error& error) {
    report.end = EndFor(error, table);
    report.error = error;
    (void)table.Close();  // the first error is the one to tell
    report.journalError = journal.EndProblem();
    noteIndex();
  };
  if (auto top = table.Top(); !top) {
    stopWith(top.error());
    return report;
  }
  if (hooks.started) hooks.started(report.recordCount);

  // The field's bytes with only the first one replaced, at full width, so
  // that nothing after it is lost: not the tail of a wide field, not what
  // follows a NUL byte. Sized once; the loop allocates nothing.
  std::string rewritten(info.width, ' ');
  bool interrupted = false;
  PrefixDigits asked;
  const PrefixDigits& digits = askDigits ? asked : fixed;
  while (!table.Eof()) {
    if (askDigits) asked = hooks.digits();
    const std::string_view stored = table.FieldBytes(*field);
    if (whole) {
      const PrefixFit fit = RewritePrefix(stored, *whole, rewritten.data());
      if (fit != PrefixFit::NoMatch) {
        if (hooks.matched)
          hooks.matched(table.RecordNumber(), stored,
                        fit == PrefixFit::Rewritten ? std::string_view(rewritten) : std::string_view(), fit);
        if (fit == PrefixFit::DoesNotFit) {
          if (report.notFittingRecords.size() < kNamedNotFitting)
            report.notFittingRecords.push_back(table.RecordNumber());
          ++report.notFitting;
        } else {
          ++report.changed;
          if (!request.simulate) {
            if (auto assigned = table.Assign(*field, rewritten); !assigned) {
              stopWith(assigned.error());
              return report;
            }
          }
        }
      }
    } else if (Matches(digits, stored)) {
      ++report.changed;
      if (!request.simulate) {
        rewritten.assign(stored);
        if (!digits.after.empty()) rewritten.front() = digits.after.front();
        const char before = stored.front();
        if (auto assigned = table.Assign(*field, rewritten); !assigned) {
          stopWith(assigned.error());
          return report;
        }
        if (journaled) journal.Changed(table.RecordNumber(), before, rewritten.front());
      }
    }
    if (auto skipped = table.Skip(); !skipped) {
      // A stop asked while the system kept interrupting the read of the
      // next block: this record and those before it are handed to the file,
      // as at any record boundary.
      if (skipped.error().kind == ErrorKind::Interrupted) {
        ++report.visited;
        interrupted = true;
        break;
      }
      stopWith(skipped.error());
      return report;
    }
    ++report.visited;
    if (hooks.afterRecord && !hooks.afterRecord(report.visited)) {
      interrupted = true;
      break;
    }
  }

  if (auto closed = table.Close(); !closed) {
    report.end = EndFor(closed.error(), table);
    report.error = closed.error();
  } else {
    report.end = interrupted ? WalkEnd::Interrupted : WalkEnd::Completed;
  }
  report.journalError = journal.EndProblem();
  if (whole && !request.simulate && request.journal && table.Written() && !report.journalError)
    report.journalError = Error{ErrorKind::Journal, "Le journal d'annulation ne sait pas encore tenir des préfixes de plus d'un caractère."};
  noteIndex();
  return report;
}

}  // namespace dbf
