#include "dbf/prefix_walk.h"

#include <algorithm>
#include <vector>

#include "dbf/field_choice.h"
#include "dbf/field_names.h"
#include "dbf/field_types.h"
#include "dbf/index_files.h"
#include "dbf/journal.h"
#include "dbf/prefix_rewrite.h"
#include "dbf/sibling_files.h"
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

// The field the request names: by its place where it gives one, which must
// still bear the name it was listed with.
Result<size_t> ChosenField(const std::vector<FieldInfo>& fields, const PrefixWalkRequest& request) {
  if (!request.fieldIndex) return ChooseField(fields, request.field);
  const size_t index = *request.fieldIndex;
  if (index >= fields.size() || (fields[index].name != request.field && fields[index].shown != request.field))
    return Fail(ErrorKind::NoSuchField, "Le champ n° " + std::to_string(index + 1) + " de la table n'est plus « " +
                                            DecodeName(request.field, kUtf8CodePage) +
                                            " » : la table a changé depuis que ses champs ont été lus.");
  return index;
}

bool Matches(const PrefixDigits& digits, std::string_view stored) {
  return digits.before.size() == 1 && !stored.empty() && stored.front() == digits.before.front();
}

// Whether the digits change the field `stored`: it matches and its first
// byte becomes another one. A record whose bytes would stay the same is not
// changed, not written and not counted.
bool Changes(const PrefixDigits& digits, std::string_view stored) {
  return Matches(digits, stored) && !digits.after.empty() && digits.after.front() != stored.front();
}

// The plan of a run of `digits`, for the journal: the field's first byte.
PlanFunction PlanOf(const PrefixDigits& digits) {
  return [digits](std::string_view field, journal::Span& change) {
    if (!Changes(digits, field)) return false;
    change.offset = 0;
    change.before.assign(1, field.front());
    change.after.assign(1, digits.after.front());
    return true;
  };
}

// The plan of a run of whole prefixes: the bytes from the first that the
// rewrite changes to the last. A record that does not fit, or that would
// keep its bytes, is not planned.
PlanFunction PlanOf(const PrefixChange& prefixes) {
  if (prefixes.before.size() == prefixes.after.size()) {
    // Nothing moves: the span is where the two prefixes differ, the same
    // for every record, found once.
    const auto [first, last] = std::mismatch(prefixes.before.begin(), prefixes.before.end(), prefixes.after.begin());
    size_t end = prefixes.before.size();
    while (end > 0 && prefixes.before[end - 1] == prefixes.after[end - 1]) --end;
    const auto offset = static_cast<size_t>(first - prefixes.before.begin());
    if (offset == prefixes.before.size()) return [](std::string_view, journal::Span&) { return false; };
    journal::Span span{static_cast<uint32_t>(offset), prefixes.before.substr(offset, end - offset),
                       prefixes.after.substr(offset, end - offset)};
    return [before = prefixes.before, span](std::string_view field, journal::Span& change) {
      if (!field.starts_with(before)) return false;
      change.offset = span.offset;
      change.before = span.before;
      change.after = span.after;
      return true;
    };
  }
  return [prefixes](std::string_view field, journal::Span& change) {
    std::string& rewritten = change.after;  // the whole new field first, then only its changed span
    rewritten.resize(field.size());
    if (RewritePrefix(field, prefixes, rewritten.data()) != PrefixFit::Rewritten) return false;
    const auto [first, last] = std::mismatch(field.begin(), field.end(), rewritten.begin());
    if (first == field.end()) return false;
    size_t end = field.size();
    while (field[end - 1] == rewritten[end - 1]) --end;
    const auto offset = static_cast<size_t>(first - field.begin());
    change.offset = static_cast<uint32_t>(offset);
    change.before.assign(field.substr(offset, end - offset));
    rewritten.erase(end);
    rewritten.erase(0, offset);
    return true;
  };
}

}  // namespace

PrefixWalkReport RunPrefixWalk(const PrefixWalkRequest& request, const PrefixWalkHooks& hooks) {
  PrefixWalkReport report;
  // The code page at open and the index at the end from one listing of the
  // table's folder (or the caller's, when it keeps one for its command).
  const SiblingListingScope siblings;
  RunJournal journal;  // outlives the table, which tells it of its writes up to its close
  Context context = ProgramContext();
  // A simulation writes nothing: reading is all it needs, under a lock that
  // still keeps a writer out while it counts.
  context.SetReadOnly(request.simulate);
  if (request.blockBytes) context.SetBlockBytes(*request.blockBytes);
  if (request.env) context.SetEnvironment(*request.env);
  auto opened = context.Open(request.table);
  if (!opened) {
    report.error = opened.error();
    return report;
  }
  Table& table = *opened;

  const auto field = ChosenField(table.Fields(), request);
  if (!field) {
    report.error = field.error();
    return report;
  }
  const FieldInfo& info = table.Fields()[*field];
  if (const auto why = WhyNotRunnable(info)) {
    report.error = Error{ErrorKind::UnsupportedField, "Le champ « " + info.shown + " » " + *why};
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
      report.error = Error{ErrorKind::UnsupportedField,
                           "Le champ « " + info.shown + " » " + FixedTextReason(info.type)};
      return report;
    }
  }
  const bool askDigits = hooks.digits && !request.prefixes;

  const bool journaled = !request.simulate && request.journal;

  report.recordCount = table.RecordCount();
  // Only records that reached the file put an index out of date, and only
  // an index file that is there: the header's production index flag alone
  // names a file that the reader of the table would look for beside it, and
  // when it is not there no index is left stale.
  auto noteIndex = [&] {
    report.indexOutOfDate = table.Written() && report.changed > 0 && HasIndexFileBeside(request.table);
  };
  auto stopWith = [&](const Error& error) {
    if (journaled) journal.SetOutcome(report.visited, false);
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
  // The journal plans the run with the digits of its first record; when the
  // window's lists give others later, it is told before they change a byte.
  PrefixDigits planned;
  journal::Span told;
  if (!whole && !askDigits && !hooks.afterRecord) {
    // A block at a time: each held block's matching records are patched in
    // place and told to the table and the journal together, and the caller
    // hears of the walk at the points it asks for. Only the field's first
    // byte is ever touched: nothing after it can be lost.
    // Only a match whose byte becomes another one changes the record.
    const bool changing = fixed.before.size() == 1 && !fixed.after.empty() &&
                          fixed.after.front() != fixed.before.front() && info.width > 0;
    const char before = changing ? fixed.before.front() : '\0';
    const char after = changing ? fixed.after.front() : '\0';
    if (journaled && !table.Eof()) {
      std::optional<FirstBytePlan> firstByte;
      if (fixed.before.size() == 1 && !fixed.after.empty())
        firstByte = FirstBytePlan{fixed.before.front(), fixed.after.front()};
      journal.Prepare(request.table, table, *field, fixed.before, fixed.after, PlanOf(fixed), firstByte);
      table.SetDateOnClose(journal.DateWritten());
      table.SetWriteObserver(&journal);
    }
    std::vector<uint32_t> patched;
    patched.reserve(static_cast<size_t>(table.BlockRecords()));
    int64_t tellAt = hooks.reached ? 1 : kEveryBlock;
    while (!interrupted && !table.Eof()) {
      const Table::HeldRecords held = table.Held();
      // Up to the count the caller asked for, when it lies in this block.
      const int64_t count = std::clamp<int64_t>(tellAt - held.firstIndex, 1, held.count);
      patched.clear();
      if (changing) {
        const char* first = held.bytes + info.offset;
        for (int64_t i = 0; i < count; ++i)
          if (first[static_cast<size_t>(i) * held.recordLength] == before) patched.push_back(static_cast<uint32_t>(i));
      }
      report.changed += static_cast<int64_t>(patched.size());
      if (!request.simulate && !patched.empty()) {
        char* first = held.bytes + info.offset;
        for (const uint32_t i : patched) first[static_cast<size_t>(i) * held.recordLength] = after;
        if (auto marked = table.Patched(*field, patched); !marked) {
          stopWith(marked.error());
          return report;
        }
        if (journaled) journal.Changed(static_cast<int64_t>(patched.size()));
      }
      const bool wholeBlock = count == held.count;
      auto moved = wholeBlock ? table.SkipHeld() : table.Go(held.firstIndex + count + 1);
      report.visited = held.firstIndex + count;
      if (!moved) {
        // A stop asked while the system kept interrupting the read of the
        // next block: the records before it are handed to the file, as at
        // any record boundary.
        if (moved.error().kind == ErrorKind::Interrupted) {
          interrupted = true;
          break;
        }
        // As record by record: the record whose step failed is not counted.
        report.visited -= 1;
        stopWith(moved.error());
        return report;
      }
      if (hooks.reached && (wholeBlock || report.visited >= tellAt)) {
        tellAt = hooks.reached(report.visited);
        interrupted = tellAt == kStopWalk;
      }
    }
  }
  // Record by record otherwise.
  while (!interrupted && !table.Eof()) {
    if (askDigits) {
      asked = hooks.digits();
      if (journaled && report.visited > 0 && !journal.IsDiverged() &&
          (asked.before != planned.before || asked.after != planned.after))
        journal.Diverged(table.RecordNumber());
    }
    if (journaled && report.visited == 0) {
      if (whole) {
        journal.Prepare(request.table, table, *field, whole->before, whole->after, PlanOf(*whole));
      } else {
        planned = digits;
        std::optional<FirstBytePlan> firstByte;
        if (planned.before.size() == 1 && !planned.after.empty())
          firstByte = FirstBytePlan{planned.before.front(), planned.after.front()};
        journal.Prepare(request.table, table, *field, planned.before, planned.after, PlanOf(planned), firstByte);
      }
      table.SetDateOnClose(journal.DateWritten());
      table.SetWriteObserver(&journal);
    }
    const std::string_view stored = table.FieldBytes(*field);
    if (whole) {
      // The rule is fixed for the whole run: the journal's plan holds each
      // change, so that it is only told that one was made.
      const PrefixFit fit = RewritePrefix(stored, *whole, rewritten.data());
      if (fit == PrefixFit::DoesNotFit) {
        if (hooks.matched) hooks.matched(table.RecordNumber(), stored, {}, fit);
        if (report.notFittingRecords.size() < kNamedNotFitting)
          report.notFittingRecords.push_back(table.RecordNumber());
        ++report.notFitting;
      } else if (fit == PrefixFit::Rewritten && stored != rewritten) {
        if (hooks.matched) hooks.matched(table.RecordNumber(), stored, rewritten, fit);
        ++report.changed;
        if (!request.simulate) {
          if (auto assigned = table.Assign(*field, rewritten); !assigned) {
            stopWith(assigned.error());
            return report;
          }
          if (journaled) journal.Changed();
        }
      }
    } else if (Changes(digits, stored)) {
      ++report.changed;
      if (!request.simulate) {
        rewritten.assign(stored);
        const char before = stored.front();
        rewritten.front() = digits.after.front();
        if (auto assigned = table.Assign(*field, rewritten); !assigned) {
          stopWith(assigned.error());
          return report;
        }
        if (journaled) {
          if (journal.IsDiverged()) {
            told.offset = 0;
            told.before.assign(1, before);
            told.after.assign(1, rewritten.front());
            journal.Changed(table.RecordNumber(), told);
          } else {
            journal.Changed();
          }
        }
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
    if (hooks.reached && hooks.reached(report.visited) == kStopWalk) {
      interrupted = true;
      break;
    }
  }

  if (journaled) journal.SetOutcome(report.visited, !interrupted);
  if (auto closed = table.Close(); !closed) {
    report.end = EndFor(closed.error(), table);
    report.error = closed.error();
  } else {
    report.end = interrupted ? WalkEnd::Interrupted : WalkEnd::Completed;
  }
  report.journalError = journal.EndProblem();
  noteIndex();
  return report;
}

}  // namespace dbf
