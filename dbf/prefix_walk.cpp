#include "dbf/prefix_walk.h"

#include <algorithm>
#include <vector>

#include "dbf/field_choice.h"
#include "dbf/field_names.h"
#include "dbf/field_types.h"
#include "dbf/index_files.h"
#include "dbf/journal.h"
#include "dbf/matching_records.h"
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

// The rule a run applies to every record: the command line's prefixes of
// more than one byte as a whole (or one byte when each match is to be told
// with its bytes), else the digits' walk, the fast one.
struct RunRule {
  std::optional<PrefixChange> whole;
  PrefixDigits fixed;
};

Result<RunRule> RuleFor(const PrefixWalkRequest& request, const PrefixWalkHooks& hooks, const FieldInfo& info) {
  RunRule rule{std::nullopt, request.digits};
  if (!request.prefixes) return rule;
  const PrefixChange& change = *request.prefixes;
  if (change.before.empty() || change.after.empty())
    return Fail(ErrorKind::Misuse, "L'ancien et le nouveau préfixe doivent avoir au moins un caractère.");
  if (change.before.size() == 1 && change.after.size() == 1 && !hooks.matched) {
    rule.fixed = PrefixDigits{change.before, change.after};
  } else {
    rule.whole = change;
  }
  if (change.before.size() != change.after.size() && !HoldsMovableText(info.type))
    return Fail(ErrorKind::UnsupportedField, "Le champ « " + info.shown + " » " + FixedTextReason(info.type));
  return rule;
}

// What the walks of one run share: the table, its field, the journal, and
// the report they fill.
struct Walk {
  const PrefixWalkRequest& request;
  const PrefixWalkHooks& hooks;
  Table& table;
  size_t field;
  const FieldInfo& info;
  RunJournal& journal;
  bool journaled;
  PrefixWalkReport& report;
  bool interrupted = false;
  bool walked = false;  // every record has been seen, the table's walk no longer needed

  // The journal plans the run before the table's first write, and the table
  // tells it of every write up to its close.
  void PrepareJournal(const std::string& before, const std::string& after, PlanFunction plan,
                      std::optional<FirstBytePlan> firstByte = std::nullopt) {
    journal.Prepare(request.table, table, field, before, after, std::move(plan), firstByte);
    table.SetDateOnClose(journal.DateWritten());
    table.SetWriteObserver(&journal);
  }
};

// The digits' rule over every record of a large table, threads sharing
// the records: the field's first byte replaced where it is the old digit.
class FirstBytePatcher final : public RecordsRewriter {
 public:
  FirstBytePatcher(size_t recordLength, size_t fieldOffset, char before, char after)
      : recordLength_(recordLength), fieldOffset_(fieldOffset), before_(before), after_(after) {}

  void Start(size_t stretches) override { patched_.assign(stretches, 0); }

  // A group of records at a time: first which of them match, then those.
  Result<void> Rewrite(size_t stretch, int64_t, int64_t count, char* records, std::vector<ByteSpan>& changed) override {
    uint16_t matching[kMatchGroup];
    int64_t patched = 0;
    for (int64_t from = 0; from < count; from += static_cast<int64_t>(kMatchGroup)) {
      const auto group = static_cast<size_t>(std::min<int64_t>(count - from, kMatchGroup));
      const size_t found = FindMatching(records + static_cast<size_t>(from) * recordLength_ + fieldOffset_,
                                        recordLength_, group, before_, matching);
      for (size_t k = 0; k < found; ++k) {
        const size_t at = static_cast<size_t>(from + matching[k]) * recordLength_ + fieldOffset_;
        records[at] = after_;
        // One span for the changes of a run of pages: as they will be written.
        if (!changed.empty() && at - changed.back().end < kWrittenPageBytes) {
          changed.back().end = at + 1;
        } else {
          changed.push_back({at, at + 1});
        }
      }
      patched += static_cast<int64_t>(found);
    }
    patched_[stretch] += patched;
    return {};
  }

  int64_t Patched() const {
    int64_t patched = 0;
    for (const int64_t stretch : patched_) patched += stretch;
    return patched;
  }

 private:
  const size_t recordLength_;
  const size_t fieldOffset_;
  const char before_;
  const char after_;
  std::vector<int64_t> patched_;  // a stretch each, written by its thread only
};

std::optional<FirstBytePlan> FirstByteOf(const PrefixDigits& digits) {
  if (digits.before.size() != 1 || digits.after.empty()) return std::nullopt;
  return FirstBytePlan{digits.before.front(), digits.after.front()};
}

// A large table's run of one digit, threads sharing the records once the
// pass before the first write has checked every flag and made the plan:
// the caller hears of the walk at the counts it asks for, however the
// stretches share them. A plan that names no record writes nothing and
// reads the table no more. The error to stop with, if any.
std::optional<Error> WalkStretches(Walk& walk, const PrefixDigits& fixed, char before, char after) {
  Table& table = walk.table;
  PrefixWalkReport& report = walk.report;
  const int64_t count = table.RecordCount();
  auto stop = [&](const Error& error) -> std::optional<Error> {
    // A stop asked while the system kept interrupting a read or a write:
    // what was handed to the file stays, as at any record boundary.
    if (error.kind != ErrorKind::Interrupted) return error;
    walk.interrupted = true;
    return std::nullopt;
  };
  walk.PrepareJournal(fixed.before, fixed.after, PlanOf(fixed), FirstBytePlan{before, after});
  if (auto checked = table.CheckBeforeWriting(); !checked) return stop(checked.error());
  walk.walked = true;
  if (walk.journal.PlansNothing()) {
    report.visited = count;
    if (walk.hooks.reached) (void)walk.hooks.reached(count);
    return std::nullopt;
  }
  FirstBytePatcher patcher(table.RecordLength(), walk.info.offset, before, after);
  // Each read's end is a block's end to the caller; the rewrite tells it at
  // the count the caller asked for (every read for kEveryBlock), or only at
  // the end to a caller that did not ask.
  int64_t tellAt = 1;
  int64_t told = 0;
  auto handed = [&](int64_t visited) -> int64_t {
    report.visited = visited;
    if (walk.interrupted) return kStopRewrite;
    if (!walk.hooks.reached) return count;
    const bool due = tellAt == kEveryBlock || visited >= tellAt || visited == count;
    if (visited != told && due) {
      told = visited;
      tellAt = walk.hooks.reached(visited);
      walk.interrupted = tellAt == kStopWalk && visited < count;
      if (walk.interrupted) return kStopRewrite;
    }
    return tellAt == kEveryBlock || tellAt < 0 ? 0 : tellAt;
  };
  auto rewritten = table.RewriteInFileOrder(patcher, handed);
  // The Env's stop request, which the rewrite's threads see themselves.
  if (report.visited < count && table.Environment().StopRequested()) walk.interrupted = true;
  // A stop asked once the last read was taken came too late: the run is whole.
  if (report.visited == count) walk.interrupted = false;
  report.changed = patcher.Patched();
  walk.journal.Changed(report.changed);
  if (!rewritten) return stop(rewritten.error());
  return std::nullopt;
}

// A block at a time: each held block's matching records are patched in
// place and told to the table and the journal together, and the caller
// hears of the walk at the points it asks for. Only the field's first byte
// is ever touched: nothing after it can be lost. The error to stop with,
// if any.
std::optional<Error> WalkBlocks(Walk& walk, const PrefixDigits& fixed) {
  Table& table = walk.table;
  PrefixWalkReport& report = walk.report;
  const FieldInfo& info = walk.info;
  // Only a match whose byte becomes another one changes the record.
  const bool changing = fixed.before.size() == 1 && !fixed.after.empty() &&
                        fixed.after.front() != fixed.before.front() && info.width > 0;
  const char before = changing ? fixed.before.front() : '\0';
  const char after = changing ? fixed.after.front() : '\0';
  if (changing && walk.journaled && !walk.request.simulate && table.SharesPasses())
    return WalkStretches(walk, fixed, before, after);
  if (walk.journaled && !table.Eof()) walk.PrepareJournal(fixed.before, fixed.after, PlanOf(fixed), FirstByteOf(fixed));
  std::vector<uint32_t> patched;
  patched.reserve(static_cast<size_t>(table.BlockRecords()));
  int64_t tellAt = walk.hooks.reached ? 1 : kEveryBlock;
  while (!walk.interrupted && !table.Eof()) {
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
    if (!walk.request.simulate && !patched.empty()) {
      char* first = held.bytes + info.offset;
      for (const uint32_t i : patched) first[static_cast<size_t>(i) * held.recordLength] = after;
      if (auto marked = table.Patched(walk.field, patched); !marked) return marked.error();
      if (walk.journaled) walk.journal.Changed(static_cast<int64_t>(patched.size()));
    }
    const bool wholeBlock = count == held.count;
    auto moved = wholeBlock ? table.SkipHeld() : table.Go(held.firstIndex + count + 1);
    report.visited = held.firstIndex + count;
    if (!moved) {
      // A stop asked while the system kept interrupting the read of the
      // next block: the records before it are handed to the file, as at
      // any record boundary.
      if (moved.error().kind == ErrorKind::Interrupted) {
        walk.interrupted = true;
        break;
      }
      // As record by record: the record whose step failed is not counted.
      report.visited -= 1;
      return moved.error();
    }
    if (walk.hooks.reached && (wholeBlock || report.visited >= tellAt)) {
      tellAt = walk.hooks.reached(report.visited);
      walk.interrupted = tellAt == kStopWalk;
    }
  }
  return std::nullopt;
}

// One record of a run of whole prefixes: the rule is fixed for the whole
// run, the journal's plan holds each change, so that it is only told that
// one was made. The error to stop with, if any.
std::optional<Error> RewriteWhole(Walk& walk, const PrefixChange& whole, std::string_view stored,
                                  std::string& rewritten) {
  Table& table = walk.table;
  PrefixWalkReport& report = walk.report;
  const PrefixFit fit = RewritePrefix(stored, whole, rewritten.data());
  if (fit == PrefixFit::DoesNotFit) {
    if (walk.hooks.matched) walk.hooks.matched(table.RecordNumber(), stored, {}, fit);
    if (report.notFittingRecords.size() < kNamedNotFitting) report.notFittingRecords.push_back(table.RecordNumber());
    ++report.notFitting;
  } else if (fit == PrefixFit::Rewritten && stored != rewritten) {
    if (walk.hooks.matched) walk.hooks.matched(table.RecordNumber(), stored, rewritten, fit);
    ++report.changed;
    if (!walk.request.simulate) {
      if (auto assigned = table.Assign(walk.field, rewritten); !assigned) return assigned.error();
      if (walk.journaled) walk.journal.Changed();
    }
  }
  return std::nullopt;
}

// One record of a run of digits: the first byte replaced where it matches
// and differs, the journal told each change once its plan no longer holds
// (the window's digits changed during the run). The error to stop with, if
// any.
std::optional<Error> RewriteDigits(Walk& walk, const PrefixDigits& digits, std::string_view stored,
                                   std::string& rewritten, journal::Span& told) {
  if (!Changes(digits, stored)) return std::nullopt;
  ++walk.report.changed;
  if (walk.request.simulate) return std::nullopt;
  rewritten.assign(stored);
  const char before = stored.front();
  rewritten.front() = digits.after.front();
  if (auto assigned = walk.table.Assign(walk.field, rewritten); !assigned) return assigned.error();
  if (!walk.journaled) return std::nullopt;
  if (walk.journal.IsDiverged()) {
    told.offset = 0;
    told.before.assign(1, before);
    told.after.assign(1, rewritten.front());
    walk.journal.Changed(walk.table.RecordNumber(), told);
  } else {
    walk.journal.Changed();
  }
  return std::nullopt;
}

// Record by record: the whole prefixes, the digits the window's lists give
// for each record, or a caller told after each one. The error to stop with,
// if any.
std::optional<Error> WalkRecords(Walk& walk, const RunRule& rule) {
  Table& table = walk.table;
  PrefixWalkReport& report = walk.report;
  const PrefixWalkHooks& hooks = walk.hooks;
  const std::optional<PrefixChange>& whole = rule.whole;
  const bool askDigits = hooks.digits && !walk.request.prefixes;
  // The field's bytes with only the first one replaced, at full width, so
  // that nothing after it is lost: not the tail of a wide field, not what
  // follows a NUL byte. Sized once; the loop allocates nothing.
  std::string rewritten(walk.info.width, ' ');
  PrefixDigits asked;
  const PrefixDigits& digits = askDigits ? asked : rule.fixed;
  // The journal plans the run with the digits of its first record; when the
  // window's lists give others later, it is told before they change a byte.
  PrefixDigits planned;
  journal::Span told;
  while (!walk.interrupted && !walk.walked && !table.Eof()) {
    if (askDigits) {
      asked = hooks.digits();
      if (walk.journaled && report.visited > 0 && !walk.journal.IsDiverged() &&
          (asked.before != planned.before || asked.after != planned.after))
        walk.journal.Diverged(table.RecordNumber());
    }
    if (walk.journaled && report.visited == 0) {
      if (whole) {
        walk.PrepareJournal(whole->before, whole->after, PlanOf(*whole));
      } else {
        planned = digits;
        walk.PrepareJournal(planned.before, planned.after, PlanOf(planned), FirstByteOf(planned));
      }
    }
    const std::string_view stored = table.FieldBytes(walk.field);
    auto failed = whole ? RewriteWhole(walk, *whole, stored, rewritten)
                        : RewriteDigits(walk, digits, stored, rewritten, told);
    if (failed) return failed;
    if (auto skipped = table.Skip(); !skipped) {
      // A stop asked while the system kept interrupting the read of the
      // next block: this record and those before it are handed to the file,
      // as at any record boundary.
      if (skipped.error().kind == ErrorKind::Interrupted) {
        ++report.visited;
        walk.interrupted = true;
        break;
      }
      return skipped.error();
    }
    ++report.visited;
    if (hooks.afterRecord && !hooks.afterRecord(report.visited)) {
      walk.interrupted = true;
      break;
    }
    if (hooks.reached && hooks.reached(report.visited) == kStopWalk) {
      walk.interrupted = true;
      break;
    }
  }
  return std::nullopt;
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
  const auto rule = RuleFor(request, hooks, info);
  if (!rule) {
    report.error = rule.error();
    return report;
  }

  Walk walk{request, hooks, table, *field, info, journal, !request.simulate && request.journal, report};
  report.recordCount = table.RecordCount();
  // Only records that reached the file put an index out of date, and only
  // an index file that is there: the header's production index flag alone
  // names a file that the reader of the table would look for beside it, and
  // when it is not there no index is left stale.
  auto noteIndex = [&] {
    report.indexOutOfDate = table.Written() && report.changed > 0 && HasIndexFileBeside(request.table);
  };
  auto stopWith = [&](const Error& error) {
    if (walk.journaled) journal.SetOutcome(report.visited, false);
    report.end = EndFor(error, table);
    report.error = error;
    (void)table.Close();  // the first error is the one to tell
    if (walk.journaled && !table.Written()) journal.Discard();
    report.journalError = journal.EndProblem();
    noteIndex();
    return report;
  };
  if (auto top = table.Top(); !top) return stopWith(top.error());
  if (hooks.started) hooks.started(report.recordCount);

  const bool askDigits = hooks.digits && !request.prefixes;
  if (!rule->whole && !askDigits && !hooks.afterRecord)
    if (const auto error = WalkBlocks(walk, rule->fixed)) return stopWith(*error);
  if (const auto error = WalkRecords(walk, *rule)) return stopWith(*error);

  if (walk.journaled) journal.SetOutcome(report.visited, !walk.interrupted);
  if (auto closed = table.Close(); !closed) {
    report.end = EndFor(closed.error(), table);
    report.error = closed.error();
  } else {
    report.end = walk.interrupted ? WalkEnd::Interrupted : WalkEnd::Completed;
  }
  if (walk.journaled && !table.Written()) journal.Discard();
  report.journalError = journal.EndProblem();
  noteIndex();
  return report;
}

}  // namespace dbf
