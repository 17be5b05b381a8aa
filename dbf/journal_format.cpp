#include "dbf/journal_format.h"

#include <variant>

#include "dbf/little_endian.h"

namespace dbf::journal {
namespace {

void PutInt(std::string& out, uint64_t value, size_t bytes) { AppendLittleEndian(out, bytes, value); }

void PutVarint(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

// Reads from the front of `rest`, moving past what it took; false when the
// bytes run out or do not make a number.
bool TakeInt(std::string_view& rest, size_t bytes, uint64_t& value) {
  if (rest.size() < bytes) return false;
  value = ReadLittleEndian(rest, 0, bytes);
  rest.remove_prefix(bytes);
  return true;
}

bool TakeVarint(std::string_view& rest, uint64_t& value) {
  value = 0;
  for (unsigned shift = 0; shift < 64 && !rest.empty(); shift += 7) {
    const auto byte = static_cast<uint8_t>(rest.front());
    rest.remove_prefix(1);
    value |= uint64_t{byte & 0x7Fu} << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

bool TakeBytes(std::string_view& rest, size_t count, std::string& into) {
  if (rest.size() < count) return false;
  into.assign(rest.substr(0, count));
  rest.remove_prefix(count);
  return true;
}

Error Damaged(const std::string& why) {
  return Error{ErrorKind::Journal, "Le journal de la dernière transformation est abîmé (" + why + ")."};
}

struct End {
  int64_t count;
  std::optional<DateBytes> dateAfter;
};
struct Broken {
  std::string why;
};

// Where a walk through the change stream stands.
struct StreamState {
  int64_t previous = 0;
  bool uncertain = false;
  bool pairKnown = false;
  char before = 0;
  char after = 0;
};

// One step of the change stream: a change, the end, or why it does not hold.
std::variant<Change, End, Broken> Step(std::string_view& rest, StreamState& state) {
  for (;;) {
    uint64_t delta = 0;
    if (!TakeVarint(rest, delta)) return Broken{"il s'arrête au milieu d'une entrée"};
    if (delta > 0) {
      if (!state.pairKnown) return Broken{"un enregistrement précède ses octets"};
      if (delta > static_cast<uint64_t>(INT64_MAX - state.previous)) return Broken{"numéro d'enregistrement invalide"};
      state.previous += static_cast<int64_t>(delta);
      return Change{state.previous, state.before, state.after, state.uncertain};
    }
    if (rest.empty()) return Broken{"il s'arrête au milieu d'une entrée"};
    const char control = rest.front();
    rest.remove_prefix(1);
    switch (control) {
      case kControlPair:
        if (rest.size() < 2) return Broken{"il s'arrête au milieu d'une entrée"};
        state.before = rest[0];
        state.after = rest[1];
        state.pairKnown = true;
        rest.remove_prefix(2);
        break;
      case kControlUncertain:
        state.uncertain = true;
        break;
      case kControlEnd: {
        uint64_t count = 0;
        if (!TakeVarint(rest, count) || rest.size() != 4) return Broken{"sa fin est incomplète"};
        if (count > static_cast<uint64_t>(INT64_MAX)) return Broken{"sa fin est incomplète"};
        End end{static_cast<int64_t>(count), std::nullopt};
        if (rest[0] == 1) {
          end.dateAfter = DateBytes{static_cast<uint8_t>(rest[1]), static_cast<uint8_t>(rest[2]),
                                    static_cast<uint8_t>(rest[3])};
        } else if (rest[0] != 0) {
          return Broken{"sa fin est incomplète"};
        }
        rest = {};
        return end;
      }
      default:
        return Broken{"entrée inconnue"};
    }
  }
}

}  // namespace

std::string EncodeStart(const RunDescription& run) {
  std::string description;
  PutInt(description, run.identity.device, 8);
  PutInt(description, run.identity.inode, 8);
  PutInt(description, run.identity.size, 8);
  PutInt(description, static_cast<uint64_t>(run.recordCount), 8);
  PutInt(description, run.fieldOffset, 4);
  PutInt(description, run.fieldWidth, 4);
  for (const uint8_t byte : run.dateBefore) description.push_back(static_cast<char>(byte));
  const std::string_view name = std::string_view(run.fieldName).substr(0, kMaxFieldName);
  PutInt(description, name.size(), 1);
  description += name;
  PutInt(description, run.tablePath.size(), 4);
  description += run.tablePath;

  std::string out(kMagic);
  out.push_back(kRunning);
  out.append(3, '\0');
  PutInt(out, description.size(), 4);
  return out + description;
}

void ChangeEncoder::AddControls(const Change& change, std::string& out) {
  if (change.uncertain && !uncertain_) {
    PutVarint(out, 0);
    out.push_back(kControlUncertain);
    uncertain_ = true;
  }
  if (!pairKnown_ || change.before != before_ || change.after != after_) {
    PutVarint(out, 0);
    out.push_back(kControlPair);
    out.push_back(change.before);
    out.push_back(change.after);
    before_ = change.before;
    after_ = change.after;
    pairKnown_ = true;
  }
}

void ChangeEncoder::AddDelta(uint64_t delta, std::string& out) { PutVarint(out, delta); }

std::vector<Change> ChangeEncoder::Decode(std::string_view added) const {
  std::vector<Change> changes;
  StreamState state{previous_, uncertain_, pairKnown_, before_, after_};
  while (!added.empty()) {
    auto step = Step(added, state);
    const Change* change = std::get_if<Change>(&step);
    if (change == nullptr) break;
    changes.push_back(*change);
  }
  return changes;
}

void ChangeEncoder::End(std::optional<DateBytes> dateAfter, std::string& out) {
  PutVarint(out, 0);
  out.push_back(kControlEnd);
  PutVarint(out, static_cast<uint64_t>(count_));
  out.push_back(dateAfter ? 1 : 0);
  const DateBytes date = dateAfter.value_or(DateBytes{});
  for (const uint8_t byte : date) out.push_back(static_cast<char>(byte));
}

Result<Journal> DecodeJournal(std::string_view bytes) {
  if (bytes.size() < kDescriptionOffset || bytes.substr(0, kMagic.size()) != kMagic)
    return std::unexpected(Damaged("ce n'est pas un journal de Korvane"));
  Journal journal;
  const char state = bytes[kStateOffset];
  if (state != kRunning && state != kEnded) return std::unexpected(Damaged("état inconnu"));

  std::string_view rest = bytes.substr(kHeadLengthOffset);
  uint64_t headLength = 0;
  (void)TakeInt(rest, 4, headLength);
  if (rest.size() < headLength) return std::unexpected(Damaged("en-tête tronqué"));
  std::string_view head = rest.substr(0, headLength);
  const std::string_view changes = rest.substr(headLength);

  RunDescription& run = journal.run;
  uint64_t recordCount = 0, fieldOffset = 0, fieldWidth = 0, nameLength = 0, pathLength = 0;
  bool read = TakeInt(head, 8, run.identity.device) && TakeInt(head, 8, run.identity.inode) &&
              TakeInt(head, 8, run.identity.size) && TakeInt(head, 8, recordCount) &&
              TakeInt(head, 4, fieldOffset) && TakeInt(head, 4, fieldWidth) && head.size() >= 3;
  if (read) {
    for (uint8_t& byte : run.dateBefore) {
      byte = static_cast<uint8_t>(head.front());
      head.remove_prefix(1);
    }
    read = TakeInt(head, 1, nameLength) && TakeBytes(head, nameLength, run.fieldName) &&
           TakeInt(head, 4, pathLength) && TakeBytes(head, pathLength, run.tablePath) && head.empty();
  }
  if (!read || recordCount > static_cast<uint64_t>(INT64_MAX)) return std::unexpected(Damaged("en-tête invalide"));
  run.recordCount = static_cast<int64_t>(recordCount);
  run.fieldOffset = static_cast<uint32_t>(fieldOffset);
  run.fieldWidth = static_cast<uint32_t>(fieldWidth);

  if (state == kRunning) return journal;  // its changes may stop anywhere

  // An ended journal must hold together to its last byte.
  std::string_view stream = changes;
  StreamState walk;
  int64_t seen = 0;
  for (;;) {
    auto step = Step(stream, walk);
    if (const auto* broken = std::get_if<Broken>(&step)) return std::unexpected(Damaged(broken->why));
    if (const auto* end = std::get_if<End>(&step)) {
      if (end->count != seen) return std::unexpected(Damaged("il ne compte pas ses enregistrements"));
      journal.count = seen;
      journal.dateAfter = end->dateAfter;
      break;
    }
    if (std::get<Change>(step).record > run.recordCount)
      return std::unexpected(Damaged("numéro d'enregistrement invalide"));
    ++seen;
  }
  journal.ended = true;
  journal.changes = changes;
  return journal;
}

std::optional<Change> ChangeReader::Next() {
  StreamState state{previous_, uncertain_, true, before_, after_};
  auto step = Step(rest_, state);
  const Change* change = std::get_if<Change>(&step);
  if (change == nullptr) {
    rest_ = {};
    return std::nullopt;
  }
  previous_ = state.previous;
  uncertain_ = state.uncertain;
  before_ = state.before;
  after_ = state.after;
  return *change;
}

}  // namespace dbf::journal
