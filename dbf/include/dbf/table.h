#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/env.h"
#include "dbf/error.h"
#include "dbf/field_info.h"

namespace dbf {

class Table;

// Shown every record of a table, as the file holds it, by the pass over the
// deletion flags that runs before the first write (Table::CheckEveryRecord,
// or a write observer's plan), so that a caller reads the table once for its
// own work and the flags.
class RecordsWatcher {
 public:
  virtual ~RecordsWatcher() = default;
  // The pass starts (again) with `stretches` stretches of records, each read
  // by one thread (a thread may read several, one after another).
  virtual void Start(size_t stretches) = 0;
  // Records [first, first + count) (0-based), laid end to end; called from
  // the thread of stretch `stretch`, in increasing record order within a
  // stretch, stretch after stretch in record order, each beginning where the
  // one before ends (a stretch of no records is never called).
  virtual void Records(size_t stretch, int64_t first, int64_t count, const char* records) = 0;
  // Stretch `stretch` has shown its last records (a stretch of none
  // included), from its thread, and the pass found nothing wrong in them:
  // what the watcher keeps for that stretch alone while it reads may go, so
  // that memory does not grow with the number of stretches.
  virtual void Finished(size_t /*stretch*/) {}
};

// Told what a table hands to its file, so that a caller can keep a record of
// what reached it (the undo journal of a run).
class WriteObserver {
 public:
  virtual ~WriteObserver() = default;
  // The watcher that the pass before the first write shows every record of
  // the table to, from the first, when the observer makes its plan from them;
  // none by default.
  virtual RecordsWatcher* PlanWatcher() { return nullptr; }
  // Before the table's first write, after the pass. An error refuses that
  // write and every later one: the table stays as it was.
  virtual Result<void> BeforeFirstWrite() = 0;
  // Before each block's write (the first included, after BeforeFirstWrite).
  // An error refuses that write and stops the table.
  virtual Result<void> BeforeBlockWrite() { return {}; }
  // The records [first, end) (0-based) have been handed to the file or, when
  // `failed`, their write failed and may have reached the file in part. An
  // error stops the table as an I/O error would.
  virtual Result<void> RecordsWritten(int64_t first, int64_t end, bool failed) = 0;
  // After the table's last write (the header's date bytes, given when that
  // write succeeded) and its sync (whether the sync succeeded): what the
  // table was handed is on its disk once `synced`.
  virtual void AfterSync(std::optional<std::array<uint8_t, 3>> dateWritten, bool synced) = 0;
};

// Bytes [begin, end) of records laid end to end.
struct ByteSpan {
  size_t begin = 0;
  size_t end = 0;
  auto operator<=>(const ByteSpan&) const = default;
};

// Changes are written back by pages of the file of this size, each run of
// changed pages in one write: a rewriter may give two changes less than a
// page apart as one span, which writes no page that holds no change.
inline constexpr size_t kWrittenPageBytes = 4096;

// Changes the records of a table in place, in the pass of
// Table::RewriteEveryRecord.
class RecordsRewriter {
 public:
  virtual ~RecordsRewriter() = default;
  // The pass starts with `stretches` stretches of records, each read and
  // written by one thread (a thread may take several, one after another).
  virtual void Start(size_t stretches) = 0;
  // Records [first, first + count) (0-based), laid end to end as the file
  // holds them, in the order RecordsWatcher::Records says: changes them in
  // place and adds the bytes it changed to `changed`. An error stops the
  // stretch, and the pass.
  virtual Result<void> Rewrite(size_t stretch, int64_t first, int64_t count, char* records,
                               std::vector<ByteSpan>& changed) = 0;
  // As RecordsWatcher::Finished, once the stretch's records are all written.
  virtual void Finished(size_t /*stretch*/) {}
};

// What RewriteInFileOrder's `handed` answers to stop the rewrite.
inline constexpr int64_t kStopRewrite = -1;

// Records are read and written in blocks of about this size, whole records
// only: large enough that the system sees few calls (a block per megabyte),
// small enough that memory stays flat however large the table.
inline constexpr size_t kDefaultBlockBytes = size_t{1} << 20;
// A table of at least this many blocks has its passes over every record
// shared among threads (Table::SharesPasses).
inline constexpr uint64_t kSharedPassBlocks = 8;

// Open settings. A context carries them to every table opened through it;
// contexts are independent of each other.
class Context {
 public:
  // Whether index files are opened along with the table. This engine never
  // maintains an index, so a context that asks for them refuses to open.
  void SetAutoOpen(bool autoOpen) { autoOpen_ = autoOpen; }
  // Whether tables are held for exclusive use while open: no other process,
  // and no other open in this one, can open the file meanwhile.
  void SetExclusive(bool exclusive) { exclusive_ = exclusive; }
  // Whether tables are opened for reading only: a user who may only read
  // the file (its mode, a read-only file system) can list and count. With
  // Exclusive, the table is then held with a shared lock, which keeps
  // writers out and lets other readers in. Assign fails on such a table.
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  // The size of the block of records held in memory (kDefaultBlockBytes
  // unless set), at least one record whatever is set. The pass over the
  // deletion flags before the first write reads a quarter of it at a time
  // and shares the work among threads beyond eight blocks. A test sets a
  // small block to reach block edges with a few records; a caller may tune
  // it to its disks.
  void SetBlockBytes(size_t blockBytes) { blockBytes_ = blockBytes; }
  // The system calls that every table opened through this context makes,
  // and the journal of a run on such a table (SystemEnv unless set; it
  // must outlive the tables). A test passes one that fails or counts.
  void SetEnvironment(Env& env) { env_ = &env; }

  bool AutoOpen() const { return autoOpen_; }
  bool Exclusive() const { return exclusive_; }
  bool ReadOnly() const { return readOnly_; }
  size_t BlockBytes() const { return blockBytes_; }
  Env& Environment() const { return *env_; }

  // Opens the table at `path` for reading and writing (for reading only
  // with ReadOnly). Fails, without writing a byte, when the file is missing,
  // not a regular file, not accessible, held elsewhere, or not a consistent
  // dBASE table.
  Result<Table> Open(const std::filesystem::path& path) const;

 private:
  bool autoOpen_ = true;
  bool exclusive_ = false;
  bool readOnly_ = false;
  size_t blockBytes_ = kDefaultBlockBytes;
  Env* env_ = &SystemEnv();
};

// The context this program opens every table with: without index files,
// which the engine never maintains, and held for exclusive use.
Context ProgramContext();

// An open table with a current record. Move-only; destroying an open table
// closes it as Close() does, dropping any error (call Close() to see it).
//
// The walk: Top() makes record 1 current; Skip() hands a changed current
// record to the file and makes the next one current; Eof() turns true past
// the last record. Records marked deleted are visited like the others.
class Table {
 public:
  Table(Table&&) noexcept;
  Table& operator=(Table&&) noexcept;
  ~Table();

  const std::filesystem::path& Path() const;
  const std::vector<FieldInfo>& Fields() const;
  // The system calls the table makes: its context's (Context::Environment).
  Env& Environment() const;

  // The index into Fields() of the field that `name` chooses (ChooseField in
  // field_choice.h: the header's bytes or the shown name, exactly and then
  // ignoring ASCII case, or NAME#N); none when no field or several answer.
  std::optional<size_t> FindField(std::string_view name) const;

  // Records in the file, deleted ones included.
  int64_t RecordCount() const;
  // Records held in memory at a time: a walk from Top() reads (and writes
  // back) the records [k * BlockRecords(), (k + 1) * BlockRecords()) together.
  int64_t BlockRecords() const;

  // Whether the header says a production index (.mdx or .cdx) belongs to
  // the table.
  bool HasProductionIndex() const;

  Result<void> Top();
  // Makes record `recordNumber` (1 for the first) current. A walk started
  // here reaches the records from this one to the last.
  Result<void> Go(int64_t recordNumber);
  bool Eof() const;
  // 1 for the first record; RecordCount() + 1 at the end.
  int64_t RecordNumber() const;
  bool Deleted() const;

  // The field's stored bytes in the current record, at full width, exactly
  // as stored (NUL bytes included). Valid until the next Top, Skip or Close.
  std::string_view FieldBytes(size_t field) const;

  // The current record's whole bytes, its deletion flag first. Valid until
  // the next Top, Skip or Close.
  std::string_view RecordBytes() const {
    return cursor_.record == nullptr ? std::string_view() : std::string_view(cursor_.record, cursor_.recordLength);
  }

  // Sets the field of the current record: the first min(text.size(), width)
  // bytes of `text`, blanks after them, and marks the record changed.
  Result<void> Assign(size_t field, std::string_view text);

  Result<void> Skip();

  // Says that every block of the table has been read through this handle
  // (Go from record 1, one block after another, to the last): every
  // deletion flag has been seen, so the first write needs no pass over
  // them. A caller that says so without having done it voids the promise
  // that a table with a bad flag is never written.
  void EveryFlagSeen();
  // Runs now the pass over the deletion flags that the first write would
  // run, over every record from the first, showing each to `watcher`
  // (threads share the reading on a large table); the first write then
  // runs no pass of its own. A bad flag is told here and refuses every
  // write. For a caller that must see every record before it writes.
  Result<void> CheckEveryRecord(RecordsWatcher& watcher);
  // Runs now the pass that the first write would run (the write observer's
  // plan made on the way), when it has not run yet; the first write then
  // runs none. A bad flag is told here and refuses every write.
  Result<void> CheckBeforeWriting();
  // Whether the pass over every record shares its reading among threads:
  // a table of eight blocks or more. RewriteEveryRecord then shares its
  // work the same way.
  bool SharesPasses() const;
  // Before any other change: every record read again, its deletion flag
  // checked again, handed to `rewriter`, and the pages it changed written
  // back, threads sharing the work on a large table as in the pass before
  // the first write (which runs first when it has not, as
  // CheckBeforeWriting), stretch after stretch of the records. The write
  // observer is told of the writes as of a walk's, by one thread at a time:
  // BeforeFirstWrite once, before any write. Close then writes the date and
  // syncs as after any write. The walk is at its end afterwards. An error
  // may come after some of the changes were written.
  Result<void> RewriteEveryRecord(RecordsRewriter& rewriter);
  // As RewriteEveryRecord, but the reads are taken in file order by
  // whichever thread is free (`stretch`, for the rewriter, is that thread),
  // while the calling thread tells `handed` of the records of the reads done
  // so far (a read that wrote, once its write has reached the device where
  // the system tells): after the first read, then once they reach the count
  // its last answer asked for (an answer no greater than that: after the
  // next read), and a last time once every thread has ended. It sleeps
  // meanwhile, so that on a machine of few cores it takes none from the
  // reads. When `handed` answers kStopRewrite, or a thread sees the Env's
  // stop request (after each read), no read is taken any more and those
  // taken are finished: the records rewritten are then exactly those before
  // a read's end, the count of the last call.
  Result<void> RewriteInFileOrder(RecordsRewriter& rewriter, const std::function<int64_t(int64_t done)>& handed);

  // The walk a block at a time, for a caller that looks at every record of
  // a block in one loop: the records held in memory from the current one to
  // the end of its block, laid end to end. Their bytes may be changed in
  // place, each change then told with Patched before SkipHeld.
  struct HeldRecords {
    char* bytes = nullptr;
    int64_t count = 0;       // none at the end of the table
    int64_t firstIndex = 0;  // 0-based record number of the first one
    size_t recordLength = 0;
  };
  HeldRecords Held() const;
  // Marks `field` of the held records at `indices` (0 for the first held
  // one, increasing) as assigned, as Assign does with its bytes already in
  // place.
  Result<void> Patched(size_t field, std::span<const uint32_t> indices);
  // Makes the record after the held ones current: Skip past all of them.
  Result<void> SkipHeld();

  // Whether any record has been changed since the table was opened.
  bool Changed() const;
  // Whether any byte has been handed to the file since it was opened (after
  // a failed check, none has: the table is as it was).
  bool Written() const;

  // The header's three date bytes (year, month, day) as the file held them
  // when it was opened.
  std::array<uint8_t, 3> OpenedDate() const;
  // The date bytes that Close would write today.
  std::array<uint8_t, 3> DateToday() const;
  // The length of a record, its deletion flag included.
  size_t RecordLength() const { return cursor_.recordLength; }
  // The date bytes that Close writes when something was written, in place
  // of today's date.
  void SetDateOnClose(const std::array<uint8_t, 3>& date);
  // Tells `observer` (or nobody, with nullptr) of every write from now on;
  // it must outlive the table's Close.
  void SetWriteObserver(WriteObserver* observer);

  // Writes what is pending and, when a record was changed, the date of last
  // update; then syncs, checks that the table's path still names the file
  // written, and releases the file. A table that was only read is closed
  // without any write. Closing twice is harmless.
  Result<void> Close();

 private:
  friend class Context;
  struct State;

  // Where the current record lies in the block of records held in memory.
  // It lives in the handle, not in State, so that the calls a walk makes for
  // every record (Eof, FieldBytes, Skip within a block) are inline.
  struct Cursor {
    char* record = nullptr;          // the current record's bytes; null when none is held
    const char* blockEnd = nullptr;  // just past the last record held
    const FieldInfo* fields = nullptr;
    size_t fieldCount = 0;
    size_t recordLength = 0;
    int64_t current = 0;  // 0 for record 1; the record count once past the last
    int64_t count = 0;
  };

  explicit Table(std::unique_ptr<State> state);
  // Makes record `index` (0-based) current, reading its block if needed.
  Result<void> MoveTo(int64_t index);

  std::unique_ptr<State> state_;
  Cursor cursor_;
};

inline bool Table::Eof() const { return cursor_.current >= cursor_.count; }

inline int64_t Table::RecordNumber() const { return cursor_.current + 1; }

inline bool Table::Deleted() const { return cursor_.record != nullptr && cursor_.record[0] == '*'; }

inline std::string_view Table::FieldBytes(size_t field) const {
  if (cursor_.record == nullptr || field >= cursor_.fieldCount) return {};
  const FieldInfo& info = cursor_.fields[field];
  return std::string_view(cursor_.record + info.offset, info.width);
}

inline Result<void> Table::Skip() {
  if (Eof()) return {};
  if (cursor_.record != nullptr &&
      cursor_.blockEnd - cursor_.record >= static_cast<ptrdiff_t>(2 * cursor_.recordLength)) {
    // The next record is in the block held: nothing to read or write.
    cursor_.record += cursor_.recordLength;
    ++cursor_.current;
    return {};
  }
  return MoveTo(cursor_.current + 1);
}

inline Table::HeldRecords Table::Held() const {
  if (cursor_.record == nullptr || Eof()) return {};
  return {cursor_.record, (cursor_.blockEnd - cursor_.record) / static_cast<ptrdiff_t>(cursor_.recordLength),
          cursor_.current, cursor_.recordLength};
}

}  // namespace dbf
