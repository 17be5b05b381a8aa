#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/error.h"
#include "dbf/journal_file.h"

// The journals, byte by byte. All numbers are little-endian.
//
// KORVJNL2, the journal of one job (a run, and the reruns that finished it):
// checksummed blocks, appended. See journal.h for what must be durable when.
//
//   magic        8 bytes  "KORVJNL2"
//   blocks       type (1 byte), payload length (4), payload, check (8): the
//                Hash64 of type, length and payload seeded with the check
//                of the block before (0 for the first); a part's plan
//                blocks and its seal are seeded with the check of the part's
//                start instead: threads write the plan's blocks as they fill
//                them, in any order, and the seal counts them
//     'H' head   device, inode, size (8 each), record count (8), field
//                offset and width (4 each), field name (1-byte length +
//                bytes), table path (4 + bytes), the rule's old and new
//                prefix (2 + bytes each), the parts that follow (2)
//     'P' part   a run of the job starts: the header's date bytes before it
//                and those it writes (3 each)
//     'C' changes  a piece of change stream, whole in itself (below),
//                beginning with an 'A' control
//     'S' seal   the part's plan is whole: its entries (8), the sum of
//                their records' fingerprints (8) and its change blocks (8)
//     'T' void   the part's plan holds from its first record up to this one
//                (8) only; the changes told after it are journaled one by one
//     'E' end    the part's run ended: completed (1), records visited (8),
//                records changed (8), date written known (1) and its 3 bytes
//
//   change stream  one varint per record: its number less the previous
//                one's, at least 1; a 0 opens a control:
//                  'A' n                  the previous record is n
//                  'D' old new            the 1-byte pair at the field's
//                                         start of the records that follow
//                  'S' offset length old new
//                                         the span (varints, then the bytes)
//                                         of the records that follow
//
// KORVJNL1, the journal of one run as earlier versions wrote it, still read:
//
//   magic        8 bytes  "KORVJNL1"
//   state        1 byte   'R' while the run goes on, 'E' once it has ended
//   reserved     3 bytes  zero
//   head length  4 bytes  the bytes of the run's description that follow
//   description           device, inode, size (8 each), record count (8),
//                         field offset, field width (4 each), the header's
//                         3 date bytes, field name (1-byte length + bytes),
//                         table path (4-byte length + bytes)
//   changes               one varint per changed record: its number less the
//                         previous one's (the first counts from 0), always
//                         at least 1; a 0 opens a control:
//                           'D' before after   the byte pair of the records
//                                              that follow
//                           'U'                the records that follow were in
//                                              a write that failed: each may
//                                              hold its byte before or after
//                           'E' count flag d1 d2 d3
//                                              the end: the number of records
//                                              written, whether the date bytes
//                                              written are known (flag 1) and
//                                              those bytes; nothing follows
//
// A record costs one byte while the changed records are less than 128 apart
// and the pair stays the same.
namespace dbf::journal {

inline constexpr std::string_view kMagic = "KORVJNL1";
inline constexpr size_t kStateOffset = 8;
inline constexpr size_t kHeadLengthOffset = 12;
inline constexpr size_t kDescriptionOffset = 16;
inline constexpr char kRunning = 'R';
inline constexpr char kEnded = 'E';
inline constexpr char kControlPair = 'D';
inline constexpr char kControlUncertain = 'U';
inline constexpr char kControlEnd = 'E';
inline constexpr size_t kMaxFieldName = 255;

using DateBytes = std::array<uint8_t, 3>;

// What the journal says of the table and of the field the run changed.
struct RunDescription {
  std::string tablePath;  // absolute, symbolic links resolved, as bytes (UTF-8 on Windows)
  FileIdentity identity;  // when the run started
  int64_t recordCount = 0;
  std::string fieldName;
  uint32_t fieldOffset = 0;
  uint32_t fieldWidth = 0;
  DateBytes dateBefore{};
  bool operator==(const RunDescription&) const = default;
};

// One changed record: its number (1 for the first) and the field's first
// byte before and after the run.
struct Change {
  int64_t record = 0;
  char before = 0;
  char after = 0;
  bool uncertain = false;  // its write failed: it may hold either byte
  bool operator==(const Change&) const = default;
};

// The journal's start, state 'R', up to its first change.
std::string EncodeStart(const RunDescription& run);

// Appends changes, in increasing record order, to a journal's bytes.
class ChangeEncoder {
 public:
  // Inline: it runs for every changed record, mostly as one byte appended.
  void Add(const Change& change, std::string& out) {
    if (change.uncertain != uncertain_ || !pairKnown_ || change.before != before_ || change.after != after_)
      AddControls(change, out);
    const auto delta = static_cast<uint64_t>(change.record - previous_);
    if (delta < 0x80) {
      out.push_back(static_cast<char>(delta));
    } else {
      AddDelta(delta, out);
    }
    previous_ = change.record;
    ++count_;
  }
  void End(std::optional<DateBytes> dateAfter, std::string& out);
  int64_t Count() const { return count_; }
  // The changes in `added`: bytes that an encoder standing as this one
  // appended since.
  std::vector<Change> Decode(std::string_view added) const;

 private:
  void AddControls(const Change& change, std::string& out);
  static void AddDelta(uint64_t delta, std::string& out);

  int64_t previous_ = 0;
  int64_t count_ = 0;
  bool pairKnown_ = false;
  bool uncertain_ = false;
  char before_ = 0;
  char after_ = 0;
};

// A journal read back and checked from end to end.
struct Journal {
  RunDescription run;
  bool ended = false;  // the run ended and its journal is whole
  int64_t count = 0;   // changed records; only once ended
  std::optional<DateBytes> dateAfter;
  std::string_view changes;  // the change stream, for ChangeReader
};

// Decodes `bytes`, which must outlive the result. A journal whose state is
// 'R' decodes as not ended, its changes unread; any inconsistency is a
// Journal error.
Result<Journal> DecodeJournal(std::string_view bytes);

// Walks the changes of a journal that DecodeJournal accepted.
class ChangeReader {
 public:
  explicit ChangeReader(std::string_view changes) : rest_(changes) {}
  // The next change, or nothing at the end.
  std::optional<Change> Next();

 private:
  std::string_view rest_;
  int64_t previous_ = 0;
  bool uncertain_ = false;
  char before_ = 0;
  char after_ = 0;
};

// --- KORVJNL2 ---

inline constexpr std::string_view kMagic2 = "KORVJNL2";
inline constexpr char kBlockHead = 'H';
inline constexpr char kBlockPart = 'P';
inline constexpr char kBlockChanges = 'C';
inline constexpr char kBlockSeal = 'S';
inline constexpr char kBlockVoid = 'T';
inline constexpr char kBlockEnd = 'E';
inline constexpr size_t kBlockFrame = 1 + 4 + 8;  // type, length, check
// A change block is cut once it holds this much (about as many records,
// each a byte): small enough that each thread of the undo, which starts its
// stretch of the records in the middle of a block, reads little of it in
// vain. No block is larger than kMaxBlockPayload, which a reader refuses
// past.
inline constexpr size_t kChangesBlockBytes = 8 << 10;
inline constexpr size_t kMaxBlockPayload = 4 << 20;
inline constexpr size_t kMaxRuleText = 255;

// What a job's journal says of the table, the field and the rule.
struct JobHead {
  FileIdentity identity;
  int64_t recordCount = 0;
  uint32_t fieldOffset = 0;
  uint32_t fieldWidth = 0;
  std::string fieldName;
  std::string tablePath;
  std::string ruleBefore;
  std::string ruleAfter;
  uint32_t parts = 1;  // the runs the job gathers: every one is sealed in the file
  bool operator==(const JobHead&) const = default;
};

struct PartStart {
  DateBytes dateBefore{};
  DateBytes dateWritten{};
};

struct PartSeal {
  int64_t entries = 0;
  uint64_t fingerprints = 0;
  int64_t blocks = 0;  // the plan's change blocks
};

struct PartEnd {
  bool completed = false;
  int64_t visited = 0;
  int64_t changed = 0;
  std::optional<DateBytes> dateWritten;
};

std::string EncodeHead(const JobHead& head);
std::string EncodePartStart(const PartStart& part);
std::string EncodeSeal(const PartSeal& seal);
std::string EncodeVoid(int64_t fromRecord);
std::string EncodeEnd(const PartEnd& end);
std::optional<JobHead> DecodeHead(std::string_view payload);
std::optional<PartStart> DecodePartStart(std::string_view payload);
std::optional<PartSeal> DecodeSeal(std::string_view payload);
std::optional<int64_t> DecodeVoid(std::string_view payload);
std::optional<PartEnd> DecodeEnd(std::string_view payload);

// Appends one block to `out`; returns its check, the seed of the next.
uint64_t AppendBlock(std::string& out, char type, std::string_view payload, uint64_t previousCheck);

// One change of a job: record `record` (1 for the first), whose field's
// bytes [offset, offset + before.size()) go from `before` to `after` (of
// the same length). The views live as long as the reader or encoder.
struct Entry {
  int64_t record = 0;
  uint32_t offset = 0;
  std::string_view before;
  std::string_view after;
};

// Encodes entries, in increasing record order, into change-block payloads,
// each whole in itself.
class EntryEncoder {
 public:
  // Inline: it runs for every planned record, mostly as one byte appended.
  void Add(int64_t record, uint32_t offset, std::string_view before, std::string_view after) {
    if (current_.size() >= kChangesBlockBytes) Cut();
    if (current_.empty()) Open(record);
    if (!pairKnown_ || offset != offset_ || before != before_ || after != after_) AddPair(offset, before, after);
    AddRecord(record);
  }
  // The same for a 1-byte pair at the field's start, the common case.
  void AddByte(int64_t record, char before, char after) {
    if (current_.size() >= kChangesBlockBytes) Cut();
    if (current_.empty()) Open(record);
    if (!bytePair_ || before != byteBefore_ || after != byteAfter_) {
      const char pair[2] = {before, after};
      AddPair(0, std::string_view(pair, 1), std::string_view(pair + 1, 1));
    }
    AddRecord(record);
  }
  // AddByte for `count` records, `recordAt(0)`, `recordAt(1)`... in
  // increasing order, with the same bytes as one call each: while the
  // payload has room, the pair stays and the gaps are short, a byte a
  // record written straight into the payload.
  template <typename RecordAt>
  void AddBytes(size_t count, RecordAt recordAt, char before, char after) {
    size_t k = 0;
    while (k < count) {
      if (current_.size() >= kChangesBlockBytes || current_.empty() || !bytePair_ || before != byteBefore_ ||
          after != byteAfter_) {
        AddByte(recordAt(k++), before, after);
        continue;
      }
      // Each of these records finds the payload under its bound, as AddByte
      // would check before it.
      const size_t at = current_.size();
      const size_t room = std::min(count - k, kChangesBlockBytes - at);
      current_.resize(at + room);
      char* out = current_.data() + at;
      int64_t previous = previous_;
      size_t done = 0;
      for (; done < room; ++done) {
        const int64_t record = recordAt(k + done);
        const auto delta = static_cast<uint64_t>(record - previous);
        if (delta >= 0x80) break;
        out[done] = static_cast<char>(delta);
        previous = record;
      }
      current_.resize(at + done);
      previous_ = previous;
      count_ += static_cast<int64_t>(done);
      k += done;
      // A long gap: its varint, the checks first.
      if (done < room) AddByte(recordAt(k++), before, after);
    }
  }
  int64_t Count() const { return count_; }
  // The payloads encoded so far, the one being filled included; the next
  // Add starts a new one.
  std::vector<std::string> Take();
  // The payloads already full, leaving the one being filled.
  std::vector<std::string> TakeFull() {
    std::vector<std::string> blocks = std::move(done_);
    done_.clear();
    return blocks;
  }
  bool HasFull() const { return !done_.empty(); }

 private:
  // The record after the pair in force: its distance from the previous one,
  // one byte while it is under 128.
  void AddRecord(int64_t record) {
    const auto delta = static_cast<uint64_t>(record - previous_);
    if (delta < 0x80) {
      current_.push_back(static_cast<char>(delta));
    } else {
      AddDelta(delta);
    }
    previous_ = record;
    ++count_;
  }
  void Cut();
  void Open(int64_t record);
  void AddPair(uint32_t offset, std::string_view before, std::string_view after);
  void AddDelta(uint64_t delta);

  std::vector<std::string> done_;
  std::string current_;
  int64_t previous_ = 0;
  int64_t count_ = 0;
  bool pairKnown_ = false;
  uint32_t offset_ = 0;
  std::string before_;
  std::string after_;
  bool bytePair_ = false;  // the pair is 1 byte at the field's start: these two
  char byteBefore_ = 0;
  char byteAfter_ = 0;
};

// The first record a change-block payload can name (its 'A' control, plus
// one); nothing when it does not begin with one.
std::optional<int64_t> FirstRecordOf(std::string_view payload);

// Reads the entries of one change-block payload.
class EntryReader {
 public:
  explicit EntryReader(std::string_view payload) : rest_(payload) {}
  // The next entry; nothing at the end of the payload or when it does not
  // hold together (then Broken()).
  std::optional<Entry> Next();
  // The records of the next entries, at most `most` of them into `records`,
  // while each has the span and the bytes of the one before it, its record
  // number follows in one byte and does not pass `last`: the common case,
  // read here without building an entry. How many were read; Next() reads
  // what follows.
  size_t NextRecordsOfSameSpan(int64_t last, int64_t* records, size_t most) {
    if (!pairKnown_ || !started_) return 0;
    const size_t within = std::min(most, rest_.size());
    size_t taken = 0;
    for (int64_t record = previous_; taken < within; ++taken) {
      const auto delta = static_cast<uint8_t>(rest_[taken]);
      if (delta == 0 || delta > 0x7F || record > last - delta) break;
      record += delta;
      records[taken] = record;
    }
    rest_.remove_prefix(taken);
    if (taken > 0) previous_ = records[taken - 1];
    return taken;
  }
  // The same for one entry, with no bound but the largest record number.
  bool NextRecordOfSameSpan(int64_t& record) { return NextRecordsOfSameSpan(INT64_MAX, &record, 1) == 1; }
  bool Broken() const { return broken_; }

 private:
  std::string_view rest_;
  int64_t previous_ = 0;
  bool pairKnown_ = false;
  bool started_ = false;
  bool broken_ = false;
  uint32_t offset_ = 0;
  std::string_view before_;
  std::string_view after_;
};

}  // namespace dbf::journal
