/*
 * Turns undo journals into bytes and back in two layouts, without touching any file. In the first,
 * EncodeStart writes a head, ChangeEncoder appends a stream of changes, DecodeJournal checks the
 * whole, and ChangeReader then walks the stream. In the second, KORVJNL2, each kind of payload has
 * its own encode and decode pair, entries pass through EntryEncoder and EntryReader, and
 * AppendBlock wraps payloads in blocks whose checks form a chain. Both streams store record
 * numbers as the distance from the previous one, and a distance of zero announces a control.
 * Encoder and reader must therefore go through the same states in the same order.
 */
#include "dbf/journal_format.h"

#include <variant>

#include "dbf/journal_hash.h"
#include "dbf/little_endian.h"

namespace dbf::journal {
namespace {

void PutInt(std::string& out, uint64_t value, size_t bytes) { AppendLittleEndian(out, bytes, value); }

// Seven bits go in each byte, lowest first, with the high bit set on all but the last: 300 becomes
// AC 02. Zero takes one byte, 00, the one that announces a control in the streams.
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
  // Checked before anything is taken, so `rest` is unchanged on failure. TakeVarint differs: it
  // may have consumed bytes when it returns false.
  if (rest.size() < bytes) return false;
  value = ReadLittleEndian(rest, 0, bytes);
  rest.remove_prefix(bytes);
  return true;
}

bool TakeVarint(std::string_view& rest, uint64_t& value) {
  value = 0;
  // The shifts run 0, 7, 14 up to 63, so a number has at most ten bytes, and one whose tenth byte
  // still announces another is refused. Shifting a 64-bit value by 64 or more would be undefined.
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

// What the end of the stream claims. Step does not compare the count with the changes it gave out;
// DecodeJournal does.
struct End {
  int64_t count;
  std::optional<DateBytes> dateAfter;
};
// `why` is a piece of a sentence, which Damaged puts between brackets.
struct Broken {
  std::string why;
};

// Where a walk through the change stream stands.
struct StreamState {
  // Starting from 0 makes the first distance the record number itself. Records count from 1, as a
  // distance of 0 is taken for controls.
  int64_t previous = 0;
  // Once true it stays true for the rest of the stream, as no control sets it back.
  bool uncertain = false;
  bool pairKnown = false;
  char before = 0;
  char after = 0;
};

// One step of the change stream: a change, the end, or why it does not hold.
std::variant<Change, End, Broken> Step(std::string_view& rest, StreamState& state) {
  // Controls only alter the state, so the loop goes on until there is something to return. With
  // the bytes 00, kControlPair, 'a', 'b', 05, 02, the first call gives record 5 with 'a' to 'b',
  // and the next gives record 7 with the same pair.
  for (;;) {
    uint64_t delta = 0;
    if (!TakeVarint(rest, delta)) return Broken{"il s'arrête au milieu d'une entrée"};
    if (delta > 0) {
      if (!state.pairKnown) return Broken{"un enregistrement précède ses octets"};
      // Compared by subtraction, because adding first could overflow the signed number before it
      // was checked.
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
      case kControlUncertain: state.uncertain = true; break;
      case kControlEnd: {
        uint64_t count = 0;
        // After the count there must be exactly one flag and three date bytes, so anything that
        // follows the end makes it invalid.
        if (!TakeVarint(rest, count) || rest.size() != 4) return Broken{"sa fin est incomplète"};
        if (count > static_cast<uint64_t>(INT64_MAX)) return Broken{"sa fin est incomplète"};
        End end{static_cast<int64_t>(count), std::nullopt};
        // With 1 the three bytes are the date; with 0 there is no date and they are passed over.
        // Other values are refused.
        if (rest[0] == 1) {
          end.dateAfter = DateBytes{static_cast<uint8_t>(rest[1]), static_cast<uint8_t>(rest[2]),
                                    static_cast<uint8_t>(rest[3])};
        } else if (rest[0] != 0) {
          return Broken{"sa fin est incomplète"};
        }
        rest = {};
        return end;
      }
      default: return Broken{"entrée inconnue"};
    }
  }
}

}  // namespace

// The description is built first because its length stands in front of it, after the magic, the
// state byte and three zero bytes. DecodeJournal reads the same fields in the same order, so both
// must change together.
std::string EncodeStart(const RunDescription& run) {
  std::string description;
  PutInt(description, run.identity.device, 8);
  PutInt(description, run.identity.inode, 8);
  PutInt(description, run.identity.size, 8);
  PutInt(description, static_cast<uint64_t>(run.recordCount), 8);
  PutInt(description, run.fieldOffset, 4);
  PutInt(description, run.fieldWidth, 4);
  for (const uint8_t byte : run.dateBefore) description.push_back(static_cast<char>(byte));
  // Cut before its size is written, so that the length and the bytes that follow agree.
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

// Writes only what the reader does not know yet: a run of changes with the same pair costs one
// pair and then just distances. It must come before the change's own distance, since Step applies
// the state it has at that moment.
void ChangeEncoder::AddControls(const Change& change, std::string& out) {
  // Said once only. Changes added after it also read as uncertain, whatever their own flag.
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

// `delta` must be above zero, or the reader takes it for the start of a control.
void ChangeEncoder::AddDelta(uint64_t delta, std::string& out) { PutVarint(out, delta); }

// Reads back freshly encoded bytes from a copy of the encoder's state, which is left as it was.
// Distances count from previous_, so that must still be the record before `added`. Stops at an end
// or at damage and returns the changes found up to there.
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

// The date's bytes are written even when there is none, as zeros after a flag of 0, because Step
// expects a tail of fixed length.
void ChangeEncoder::End(std::optional<DateBytes> dateAfter, std::string& out) {
  PutVarint(out, 0);
  out.push_back(kControlEnd);
  PutVarint(out, static_cast<uint64_t>(count_));
  out.push_back(dateAfter ? 1 : 0);
  const DateBytes date = dateAfter.value_or(DateBytes{});
  for (const uint8_t byte : date) out.push_back(static_cast<char>(byte));
}

// A running journal gives back its run alone, with `ended`, the count and the changes not filled
// in. An ended one is walked from start to end before it is accepted, so one broken entry refuses
// the whole journal.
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
  // The chain stops at the first field that does not fit. The last test covers the loop below,
  // which takes the three date bytes without checking for each.
  bool read = TakeInt(head, 8, run.identity.device) && TakeInt(head, 8, run.identity.inode) &&
              TakeInt(head, 8, run.identity.size) && TakeInt(head, 8, recordCount) && TakeInt(head, 4, fieldOffset) &&
              TakeInt(head, 4, fieldWidth) && head.size() >= 3;
  if (read) {
    for (uint8_t& byte : run.dateBefore) {
      byte = static_cast<uint8_t>(head.front());
      head.remove_prefix(1);
    }
    // The head must be used up exactly; bytes left over mean that its lengths do not agree.
    read = TakeInt(head, 1, nameLength) && TakeBytes(head, nameLength, run.fieldName) && TakeInt(head, 4, pathLength) &&
           TakeBytes(head, pathLength, run.tablePath) && head.empty();
  }
  // A larger value would turn negative when converted to the signed count.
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
      // Catches a stream that is well formed but has lost or gained changes.
      if (end->count != seen) return std::unexpected(Damaged("il ne compte pas ses enregistrements"));
      journal.count = seen;
      journal.dateAfter = end->dateAfter;
      break;
    }
    // Only the upper bound needs a test: distances are above zero and start from 0, so a record is
    // at least 1.
    if (std::get<Change>(step).record > run.recordCount)
      return std::unexpected(Damaged("numéro d'enregistrement invalide"));
    ++seen;
  }
  journal.ended = true;
  // Kept in encoded form; the walk above only checked it.
  journal.changes = changes;
  return journal;
}

// Meant for a stream that DecodeJournal has accepted: the pair is passed as known, so Step would
// not notice a change that comes before its pair. The end and a damaged entry both give nullopt.
// The rest is then emptied, so that further calls give nullopt too.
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

// --- KORVJNL2 ---

namespace {

void PutDate(std::string& out, const DateBytes& date) {
  for (const uint8_t byte : date) out.push_back(static_cast<char>(byte));
}

bool TakeDate(std::string_view& rest, DateBytes& date) {
  if (rest.size() < date.size()) return false;
  for (uint8_t& byte : date) {
    byte = static_cast<uint8_t>(rest.front());
    rest.remove_prefix(1);
  }
  return true;
}

// The length is held against `most` before any byte is copied. On failure `rest` may already be
// past the length, so the caller must give up the whole payload.
bool TakeSized(std::string_view& rest, size_t lengthBytes, size_t most, std::string& into) {
  uint64_t length = 0;
  return TakeInt(rest, lengthBytes, length) && length <= most && TakeBytes(rest, static_cast<size_t>(length), into);
}

// Refuses what does not fit a signed number, so a count that was read is never negative.
bool TakeCount(std::string_view& rest, int64_t& value) {
  uint64_t raw = 0;
  if (!TakeInt(rest, 8, raw) || raw > static_cast<uint64_t>(INT64_MAX)) return false;
  value = static_cast<int64_t>(raw);
  return true;
}

}  // namespace

// Each text has its length in front, on 1 byte for the name, 4 for the path and 2 for each rule.
// DecodeHead must keep the same order and widths.
std::string EncodeHead(const JobHead& head) {
  std::string out;
  PutInt(out, head.identity.device, 8);
  PutInt(out, head.identity.inode, 8);
  PutInt(out, head.identity.size, 8);
  PutInt(out, static_cast<uint64_t>(head.recordCount), 8);
  PutInt(out, head.fieldOffset, 4);
  PutInt(out, head.fieldWidth, 4);
  const std::string_view name = std::string_view(head.fieldName).substr(0, kMaxFieldName);
  PutInt(out, name.size(), 1);
  out += name;
  PutInt(out, head.tablePath.size(), 4);
  out += head.tablePath;
  for (const std::string* rule : {&head.ruleBefore, &head.ruleAfter}) {
    // Cut to the limit that DecodeHead enforces; a longer rule would make it refuse the whole
    // head.
    const std::string_view text = std::string_view(*rule).substr(0, kMaxRuleText);
    PutInt(out, text.size(), 2);
    out += text;
  }
  PutInt(out, head.parts, 2);
  return out;
}

std::optional<JobHead> DecodeHead(std::string_view rest) {
  JobHead head;
  uint64_t fieldOffset = 0, fieldWidth = 0, parts = 0;
  const bool read = TakeInt(rest, 8, head.identity.device) && TakeInt(rest, 8, head.identity.inode) &&
                    TakeInt(rest, 8, head.identity.size) && TakeCount(rest, head.recordCount) &&
                    TakeInt(rest, 4, fieldOffset) && TakeInt(rest, 4, fieldWidth) &&
                    TakeSized(rest, 1, kMaxFieldName, head.fieldName) &&
                    TakeSized(rest, 4, kMaxBlockPayload, head.tablePath) &&
                    TakeSized(rest, 2, kMaxRuleText, head.ruleBefore) &&
                    TakeSized(rest, 2, kMaxRuleText, head.ruleAfter) && TakeInt(rest, 2, parts) && rest.empty();
  // A job has at least one part, so a count of zero is treated as damage.
  if (!read || parts == 0) return std::nullopt;
  head.parts = static_cast<uint32_t>(parts);
  head.fieldOffset = static_cast<uint32_t>(fieldOffset);
  head.fieldWidth = static_cast<uint32_t>(fieldWidth);
  return head;
}

std::string EncodePartStart(const PartStart& part) {
  std::string out;
  PutDate(out, part.dateBefore);
  PutDate(out, part.dateWritten);
  return out;
}

std::optional<PartStart> DecodePartStart(std::string_view rest) {
  PartStart part;
  // Exactly two dates and nothing after them.
  if (!TakeDate(rest, part.dateBefore) || !TakeDate(rest, part.dateWritten) || !rest.empty()) return std::nullopt;
  return part;
}

std::string EncodeSeal(const PartSeal& seal) {
  std::string out;
  PutInt(out, static_cast<uint64_t>(seal.entries), 8);
  PutInt(out, seal.fingerprints, 8);
  PutInt(out, static_cast<uint64_t>(seal.blocks), 8);
  return out;
}

// The two counts must fit a signed number, while the fingerprints may be any 64-bit value and are
// read as they are.
std::optional<PartSeal> DecodeSeal(std::string_view rest) {
  PartSeal seal;
  if (!TakeCount(rest, seal.entries) || !TakeInt(rest, 8, seal.fingerprints) || !TakeCount(rest, seal.blocks) ||
      !rest.empty())
    return std::nullopt;
  return seal;
}

// A negative number would be written as a value above INT64_MAX, which DecodeVoid refuses.
std::string EncodeVoid(int64_t fromRecord) {
  std::string out;
  PutInt(out, static_cast<uint64_t>(fromRecord), 8);
  return out;
}

std::optional<int64_t> DecodeVoid(std::string_view rest) {
  int64_t from = 0;
  if (!TakeCount(rest, from) || !rest.empty()) return std::nullopt;
  return from;
}

// The length is the same whether or not a date is known: the flag says so, and zeros stand in for
// a missing date.
std::string EncodeEnd(const PartEnd& end) {
  std::string out;
  out.push_back(end.completed ? 1 : 0);
  PutInt(out, static_cast<uint64_t>(end.visited), 8);
  PutInt(out, static_cast<uint64_t>(end.changed), 8);
  out.push_back(end.dateWritten ? 1 : 0);
  PutDate(out, end.dateWritten.value_or(DateBytes{}));
  return out;
}

// Both flags must be 0 or 1. The date's bytes are taken even when their flag is 0, so that the
// test for leftover bytes works, and are then dropped.
std::optional<PartEnd> DecodeEnd(std::string_view rest) {
  PartEnd end;
  if (rest.empty() || (rest[0] != 0 && rest[0] != 1)) return std::nullopt;
  end.completed = rest[0] == 1;
  rest.remove_prefix(1);
  DateBytes date{};
  if (!TakeCount(rest, end.visited) || !TakeCount(rest, end.changed) || rest.empty() || (rest[0] != 0 && rest[0] != 1))
    return std::nullopt;
  const bool known = rest[0] == 1;
  rest.remove_prefix(1);
  if (!TakeDate(rest, date) || !rest.empty()) return std::nullopt;
  if (known) end.dateWritten = date;
  return end;
}

// Appends the type, the length on 4 bytes, the payload, then a check on 8 bytes. The check takes
// in that of the block before, so a block that is removed or moved no longer fits its neighbours.
// The caller passes the returned check to the next call.
uint64_t AppendBlock(std::string& out, char type, std::string_view payload, uint64_t previousCheck) {
  const size_t start = out.size();
  out.push_back(type);
  PutInt(out, payload.size(), 4);
  out += payload;
  // Starts at `start` because `out` may already hold other blocks, which are not part of this
  // check.
  const uint64_t check = Hash64(previousCheck, std::string_view(out).substr(start));
  PutInt(out, check, 8);
  return check;
}

// An empty payload is not kept, so calling this twice in a row adds nothing.
void EntryEncoder::Cut() {
  if (current_.empty()) return;
  done_.push_back(std::move(current_));
  // A string that was moved from has no guaranteed contents, so it is emptied explicitly.
  current_.clear();
}

void EntryEncoder::Open(int64_t record) {
  // Each payload starts afresh: its first record counts from an absolute
  // number and its pair is said again, so that payloads stand alone.
  PutVarint(current_, 0);
  current_.push_back('A');
  // The number before the record is written, because a distance of zero is not allowed: for record
  // 8 this is 7, and a distance of 1 then leads to 8. `record` must be at least 1.
  PutVarint(current_, static_cast<uint64_t>(record - 1));
  previous_ = record - 1;
  pairKnown_ = false;
  bytePair_ = false;
}

// One byte at offset 0 takes the short form of four bytes. Anything else takes the 'S' form, so
// "ab" to "cd" at offset 2 gives 00 'S' 02 02 a b c d. Only the length of `before` is written, so
// `after` must be just as long.
void EntryEncoder::AddPair(uint32_t offset, std::string_view before, std::string_view after) {
  PutVarint(current_, 0);
  if (offset == 0 && before.size() == 1 && after.size() == 1) {
    current_.push_back(kControlPair);
    current_.push_back(before[0]);
    current_.push_back(after[0]);
  } else {
    current_.push_back('S');
    PutVarint(current_, offset);
    PutVarint(current_, before.size());
    current_ += before;
    current_ += after;
  }
  pairKnown_ = true;
  offset_ = offset;
  before_.assign(before);
  after_.assign(after);
  // A pair in the long form clears these, so that an earlier single byte is not taken for the
  // current pair.
  bytePair_ = offset == 0 && before.size() == 1 && after.size() == 1;
  byteBefore_ = bytePair_ ? before[0] : '\0';
  byteAfter_ = bytePair_ ? after[0] : '\0';
}

// As in ChangeEncoder, zero would read as a control. previous_ is not moved on here.
void EntryEncoder::AddDelta(uint64_t delta) { PutVarint(current_, delta); }

// Closes the payload under way first, so its entries are handed over too. No payload is open
// afterwards, and Open must precede the next entry, as EntryReader refuses a distance that has no
// starting number.
std::vector<std::string> EntryEncoder::Take() {
  Cut();
  std::vector<std::string> blocks = std::move(done_);
  done_.clear();
  return blocks;
}

// Reads only the opening that EntryEncoder::Open writes, without walking the entries: a stored 7
// gives 8.
std::optional<int64_t> FirstRecordOf(std::string_view payload) {
  uint64_t zero = 1, at = 0;
  if (!TakeVarint(payload, zero) || zero != 0 || payload.empty() || payload.front() != 'A') return std::nullopt;
  payload.remove_prefix(1);
  // INT64_MAX itself is refused as well, because 1 is added below.
  if (!TakeVarint(payload, at) || at >= static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(at) + 1;
}

// nullopt means either the end or damage, and broken_ tells which. Controls are applied in
// passing, until a distance yields an entry.
std::optional<Entry> EntryReader::Next() {
  auto broken = [this]() -> std::optional<Entry> {
    broken_ = true;
    // With nothing left to read, later calls return nullopt again while broken_ stays set.
    rest_ = {};
    return std::nullopt;
  };
  while (!rest_.empty()) {
    uint64_t delta = 0;
    if (!TakeVarint(rest_, delta)) return broken();
    if (delta > 0) {
      if (!started_ || !pairKnown_ || delta > static_cast<uint64_t>(INT64_MAX - previous_)) return broken();
      previous_ += static_cast<int64_t>(delta);
      return Entry{previous_, offset_, before_, after_};
    }
    if (rest_.empty()) return broken();
    const char control = rest_.front();
    rest_.remove_prefix(1);
    if (control == 'A') {
      uint64_t at = 0;
      // A new starting number may skip ahead but not go back, which keeps records rising. After
      // record 7, a 7 is accepted, as the next distance leads to 8 or beyond, but a 6 is refused.
      if (!TakeVarint(rest_, at) || at > static_cast<uint64_t>(INT64_MAX) ||
          (started_ && static_cast<int64_t>(at) < previous_))
        return broken();
      previous_ = static_cast<int64_t>(at);
      started_ = true;
    } else if (control == kControlPair) {
      if (rest_.size() < 2) return broken();
      offset_ = 0;
      before_ = rest_.substr(0, 1);
      after_ = rest_.substr(1, 1);
      rest_.remove_prefix(2);
      pairKnown_ = true;
    } else if (control == 'S') {
      uint64_t offset = 0, length = 0;
      // The length is bounded before it is doubled, so an oversized value cannot wrap round and
      // pass the size test.
      if (!TakeVarint(rest_, offset) || !TakeVarint(rest_, length) || offset > UINT32_MAX ||
          length > kMaxBlockPayload || rest_.size() < 2 * length)
        return broken();
      offset_ = static_cast<uint32_t>(offset);
      before_ = rest_.substr(0, static_cast<size_t>(length));
      after_ = rest_.substr(static_cast<size_t>(length), static_cast<size_t>(length));
      rest_.remove_prefix(static_cast<size_t>(2 * length));
      pairKnown_ = true;
    } else {
      return broken();
    }
  }
  // Reached only between two items, since a payload cut inside one goes through broken(). Controls
  // with no entry after them are accepted.
  return std::nullopt;
}

}  // namespace dbf::journal
