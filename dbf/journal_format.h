#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/error.h"
#include "dbf/journal_file.h"

// The journal of one run, byte by byte. All numbers are little-endian.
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

}  // namespace dbf::journal
