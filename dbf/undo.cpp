#include "dbf/undo.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>
#include <optional>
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
  std::filesystem::path key;  // the table's, as its journals know it
  std::filesystem::path folder;
  std::vector<std::filesystem::path> jobs;
  std::optional<std::filesystem::path> legacy;
  bool folderExists = false;
};

Result<JobList> ListJobs(Env& env, const std::filesystem::path& table) {
  JobList list;
  auto found = FindTableJournals(env, table, false);
  if (!found) return std::unexpected(found.error());
  list.key = found->key;
  list.folder = found->folder;
  list.folderExists = found->folderExists;
  if (Exists(found->legacy)) {
    list.legacy = found->legacy;
    list.jobs.push_back(found->legacy);
  }
  if (list.folderExists) {
    auto numbers = JobNumbers(env, list.folder);
    if (!numbers) return std::unexpected(numbers.error());
    for (const uint64_t number : *numbers) list.jobs.push_back(JobPath(list.folder, number));
  }
  return list;
}

// The plan's blocks are only framed: the check before the first write reads
// and checks every one of them (StretchedCheck::Join).
Result<ScannedJob> Scan(Env& env, const JobList& list, const std::filesystem::path& path, uint64_t most) {
  if (list.legacy && path == *list.legacy) return ScanLegacyJob(env, path, most);
  return ScanJob(env, path, most, ScanPlan::FramesOnly);
}

uint64_t MostFor(const Table& table) {
  uint32_t widest = 1;
  for (const FieldInfo& field : table.Fields()) widest = std::max(widest, field.width);
  return MostJournalBytes(table.RecordCount(), widest);
}

// Everything about the job's head and the table that must hold before a
// byte is read for the entries; `key` is the table's (JournalKey).
Result<size_t> CheckHead(const ScannedJob& job, const std::filesystem::path& path, const std::filesystem::path& key,
                         const Table& table) {
  const journal::JobHead& head = job.head;
  if (head.tablePath != PathBytes(key))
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

// Writes `bytes` at `at`: one byte, the common case, without a call.
void PutBytes(char* at, std::string_view bytes) {
  if (bytes.size() == 1) {
    *at = bytes.front();
  } else {
    std::memcpy(at, bytes.data(), bytes.size());
  }
}

Error OutsideTheTable(const ScannedJob& job) { return DamagedJournal(job.path, "entrée hors de la table"); }

Error ContentChanged() {
  return ChangedSince(
      "Le contenu de la table n'est plus celui que la dernière transformation a laissé dans les enregistrements "
      "qu'elle a changés : ce n'est plus le même fichier (copié par-dessus, ou recréé), ou un autre programme "
      "les a modifiés depuis.");
}

// Whether `entry` names a record of the table and a span inside the field.
bool InsideTheTable(const journal::JobHead& head, const journal::Entry& entry) {
  return entry.record >= 1 && entry.record <= head.recordCount &&
         entry.offset + entry.before.size() <= head.fieldWidth && entry.before.size() == entry.after.size();
}

// What the checks of a part's entries found: the entries, those whose
// record holds its bytes after (to be given back), and the sum of their
// records' fingerprints.
struct PartTally {
  int64_t planned = 0;
  int64_t pending = 0;
  uint64_t fingerprints = 0;
  void Add(const PartTally& other) {
    planned += other.planned;
    pending += other.pending;
    fingerprints += other.fingerprints;
  }
};

// Sums the fingerprints of records read together, two at a time while the
// span left out stays the same (a run of one rule), its shape worked out
// once for them. A record's bytes are kept until the next one, or Flush:
// before the bytes read change.
class FingerprintSum {
 public:
  explicit FingerprintSum(size_t recordLength) : recordLength_(recordLength) {}

  void Add(int64_t record, const char* bytes, size_t spanBegin, size_t spanEnd) {
    if (!shape_ || spanBegin != spanBegin_ || spanEnd != spanEnd_) {
      Flush();
      shape_.emplace(recordLength_, spanBegin, spanEnd);
      spanBegin_ = spanBegin;
      spanEnd_ = spanEnd;
    }
    if (waiting_ == nullptr) {
      waiting_ = bytes;
      waitingRecord_ = record;
      return;
    }
    sum_ += shape_->TwoFingerprints(waitingRecord_, waiting_, record, bytes);
    waiting_ = nullptr;
  }
  // The sum so far, the record kept included.
  uint64_t Flush() {
    if (waiting_ != nullptr) sum_ += shape_->Fingerprint(waitingRecord_, waiting_);
    waiting_ = nullptr;
    return sum_;
  }

 private:
  const size_t recordLength_;
  std::optional<journal::RecordShape> shape_;
  size_t spanBegin_ = 0, spanEnd_ = 0;
  const char* waiting_ = nullptr;
  int64_t waitingRecord_ = 0;
  uint64_t sum_ = 0;
};

// Checks `entry` (inside the table) against its record as the table holds
// it, `record` its whole bytes, and counts it; `fingerprints`: the part's
// plan is whole, its records' fingerprints sealed and summed there.
Result<void> CheckEntry(const journal::JobHead& head, const journal::Entry& entry, std::string_view record,
                        FingerprintSum* fingerprints, PartTally& tally) {
  const size_t begin = head.fieldOffset + entry.offset;
  const char* at = record.data() + begin;
  if (SameBytes(at, entry.after)) {
    ++tally.pending;
  } else if (!SameBytes(at, entry.before)) {
    const std::string_view now(at, entry.before.size());
    return std::unexpected(ChangedSince("L'enregistrement n° " + std::to_string(entry.record) +
                                        " a été modifié depuis la dernière transformation : le champ « " +
                                        head.fieldName + " » porte " + ByteText(now) + " au lieu de " +
                                        ByteText(entry.after) + " (ou de " + ByteText(entry.before) + " avant elle)."));
  }
  ++tally.planned;
  if (fingerprints != nullptr) fingerprints->Add(entry.record, record.data(), begin, begin + entry.before.size());
  return {};
}

// Whether what the checks of part `p` counted is what its seal says, when
// its plan is whole.
Result<void> CheckSeal(const ScannedJob& job, size_t p, const PartTally& tally) {
  const ScannedPart& part = job.parts[p];
  if (job.legacy || part.voidFrom) return {};
  if (tally.planned != part.seal.entries || tally.fingerprints != part.seal.fingerprints)
    return std::unexpected(ContentChanged());
  return {};
}

// The check of a journal of earlier versions, entry after entry: how many
// records hold their bytes after. The table is read block after block from
// the first to the last on the way, so that its flags are all seen and its
// first write needs no other pass.
Result<int64_t> CheckEntriesInOrder(const ScannedJob& job, Table& table) {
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
    PartTally tally;
    const bool fingerprinted = !job.legacy && !job.parts[p].voidFrom;
    FingerprintSum fingerprints(table.RecordLength());
    auto checked = ForEachEntry(job, p, [&](const journal::Entry& entry) -> Result<void> {
      if (!InsideTheTable(head, entry)) return std::unexpected(OutsideTheTable(job));
      if (auto read = readUpTo(entry.record); !read) return read;
      if (auto moved = table.Go(entry.record); !moved) return moved;
      auto entryChecked = CheckEntry(head, entry, table.RecordBytes(), fingerprinted ? &fingerprints : nullptr, tally);
      (void)fingerprints.Flush();  // the record's bytes go with the next block read
      return entryChecked;
    });
    if (!checked) return std::unexpected(checked.error());
    tally.fingerprints = fingerprints.Flush();
    if (auto sealed = CheckSeal(job, p, tally); !sealed) return std::unexpected(sealed.error());
    pending += tally.pending;
  }
  if (auto read = readUpTo(head.recordCount); !read) return std::unexpected(read.error());
  table.EveryFlagSeen();
  return pending;
}

// One list of a part's change blocks, its entries in record order: the
// part's plan (below the record from which it was voided, if it was), or
// the changes its run told one by one after that.
struct EntryList {
  size_t part = 0;
  const std::vector<BlockAt>* blocks = nullptr;
  bool indexed = false;          // a plan: no entry of a block lies before its `first`
  std::optional<int64_t> below;  // entries from this record on are not the list's
  bool fingerprinted = false;
};

std::vector<EntryList> ListsOf(const ScannedJob& job) {
  std::vector<EntryList> lists;
  for (size_t p = 0; p < job.parts.size(); ++p) {
    const ScannedPart& part = job.parts[p];
    lists.push_back({p, &part.plan, true, part.voidFrom, !part.voidFrom});
    if (!part.told.empty()) lists.push_back({p, &part.told, false, std::nullopt, false});
  }
  return lists;
}

// A walk through the entries of one list, a block read and checked at a
// time.
class EntryCursor {
 public:
  // Where a cursor stands: the block, and the entry's rank in it.
  using Position = std::pair<size_t, size_t>;

  EntryCursor(const ScannedJob& job, const EntryList& list) : job_(&job), list_(&list) {}
  // Its entry points into its own bytes: never copied nor moved.
  EntryCursor(const EntryCursor&) = delete;
  EntryCursor& operator=(const EntryCursor&) = delete;

  // Stands at the list's first entry of record `record` or later, read from
  // the block where such an entry may first lie.
  Result<void> Seek(int64_t record) {
    block_ = 0;
    if (list_->indexed) {
      const std::vector<BlockAt>& blocks = *list_->blocks;
      const auto after = std::upper_bound(blocks.begin(), blocks.end(), record,
                                          [](int64_t at, const BlockAt& block) { return at < block.first; });
      if (after != blocks.begin()) block_ = static_cast<size_t>(after - blocks.begin() - 1);
    }
    if (auto loaded = Load(); !loaded) return loaded;
    while (entry_ && entry_->record < record)
      if (auto next = Advance(); !next) return next;
    return {};
  }
  // The entry it stands at; none past the list's last one.
  const journal::Entry* Entry() const {
    return entry_ && (!list_->below || entry_->record < *list_->below) ? &*entry_ : nullptr;
  }
  Result<void> Advance() {
    ++rank_;
    if (entry_ && reader_.NextRecordOfSameSpan(entry_->record)) return {};
    entry_ = reader_.Next();
    if (entry_) return {};
    if (reader_.Broken()) return std::unexpected(DamagedJournal(job_->path, "entrée illisible"));
    ++block_;
    return Load();
  }
  // Reads, at most `most` of them into `records`, the records of the
  // entries after the one it stands at that keep its span and bytes, follow
  // it in one byte each and lie up to record `last` and within the list:
  // how many; it then stands at the last of them. The common case, a run of
  // one rule, read in batches straight from the block.
  size_t TakeSameSpan(int64_t last, int64_t* records, size_t most) {
    if (!entry_) return 0;
    if (list_->below) last = std::min(last, *list_->below - 1);
    const size_t taken = reader_.NextRecordsOfSameSpan(last, records, most);
    if (taken > 0) {
      entry_->record = records[taken - 1];
      rank_ += taken;
    }
    return taken;
  }
  Position At() const { return {block_, rank_}; }
  // Lets go of the block it holds; At() still says where it stood.
  void Release() {
    entry_.reset();
    reader_ = journal::EntryReader(std::string_view());
    bytes_ = std::string();
  }

 private:
  // Reads the blocks from block_ on up to the first that holds an entry.
  Result<void> Load() {
    entry_.reset();
    rank_ = 0;
    for (; block_ < list_->blocks->size(); ++block_) {
      auto payload = ReadChangeBlock(*job_, (*list_->blocks)[block_], bytes_);
      if (!payload) return std::unexpected(payload.error());
      reader_ = journal::EntryReader(*payload);
      entry_ = reader_.Next();
      if (entry_) return {};
      if (reader_.Broken()) return std::unexpected(DamagedJournal(job_->path, "entrée illisible"));
    }
    return {};
  }

  const ScannedJob* job_;
  const EntryList* list_;
  size_t block_ = 0;
  size_t rank_ = 0;
  std::string bytes_;
  journal::EntryReader reader_{std::string_view()};
  std::optional<journal::Entry> entry_;
};

// The check of every entry, made as the table's pass before the first write
// reads the records, stretch after stretch of the table: for each list of
// entries, a stretch walks those of its records, from the block where they
// may begin. The stretches' walks are then joined: each must begin where
// the one before it ended, so that every entry was checked once and in
// record order, as a check entry after entry would.
class StretchedCheck final : public RecordsWatcher {
 public:
  StretchedCheck(const ScannedJob& job, size_t recordLength)
      : job_(job), lists_(ListsOf(job)), recordLength_(recordLength) {}

  void Start(size_t stretches) override {
    stretches_.clear();
    stretches_.resize(stretches);
    for (std::deque<Walk>& walks : stretches_) {
      for (const EntryList& list : lists_) walks.emplace_back(job_, list, recordLength_);
    }
  }

  void Records(size_t stretch, int64_t first, int64_t count, const char* records) override {
    for (Walk& walk : stretches_[stretch]) Check(walk, first, count, records);
  }

  // What the join needs of the stretch's walks is kept, their blocks go.
  void Finished(size_t stretch) override {
    for (Walk& walk : stretches_[stretch]) {
      walk.entryLeft = walk.cursor.Entry() != nullptr;
      walk.ended = true;
      walk.cursor.Release();
    }
  }

  // How many records hold their bytes after, once the pass has read them
  // all; otherwise the first error in part order, then record order.
  Result<int64_t> Joined() const {
    int64_t pending = 0;
    for (size_t p = 0; p < job_.parts.size(); ++p) {
      PartTally tally;
      for (size_t l = 0; l < lists_.size(); ++l)
        if (lists_[l].part == p)
          if (auto joined = Join(l, tally); !joined) return std::unexpected(joined.error());
      if (auto sealed = CheckSeal(job_, p, tally); !sealed) return std::unexpected(sealed.error());
      pending += tally.pending;
    }
    return pending;
  }

 private:
  // A stretch's walk through one list.
  struct Walk {
    Walk(const ScannedJob& job, const EntryList& of, size_t recordLength)
        : list(&of), cursor(job, of), fingerprints(recordLength) {}
    const EntryList* list;
    EntryCursor cursor;
    FingerprintSum fingerprints;  // into tally, at the end of each read's records
    bool started = false;         // the stretch's first records were seen
    bool inList = false;          // and some of its records may have entries of the list
    EntryCursor::Position begin;
    int64_t last = -1;       // the record of the last entry checked
    bool ended = false;      // Finished: the cursor holds no block any more
    bool entryLeft = false;  // and then stood at an entry of the list
    PartTally tally;
    std::optional<Error> error;
    int64_t errorAt = 0;
  };

  void Stop(Walk& walk, int64_t record, Error error) const {
    walk.error = std::move(error);
    walk.errorAt = record;
  }

  // Checks the list's entries of records [first, first + count) (0-based),
  // the stretch's next records.
  void Check(Walk& walk, int64_t first, int64_t count, const char* records) const {
    if (walk.error) return;
    if (!walk.started) {
      walk.started = true;
      walk.inList = !walk.list->below || first + 1 < *walk.list->below;
      if (!walk.inList) return;
      // The first stretch takes every entry from the list's first, so that
      // one before record 1 is seen.
      if (auto sought = walk.cursor.Seek(first == 0 ? 0 : first + 1); !sought)
        return Stop(walk, first + 1, sought.error());
      walk.begin = walk.cursor.At();
    }
    if (!walk.inList) return;
    for (const journal::Entry* entry = walk.cursor.Entry(); entry != nullptr && entry->record <= first + count;
         entry = walk.cursor.Entry()) {
      if (!InsideTheTable(job_.head, *entry)) return Stop(walk, entry->record, OutsideTheTable(job_));
      if (entry->record <= walk.last)
        return Stop(walk, entry->record, DamagedJournal(job_.path, "entrées dans le désordre"));
      const std::string_view record(records + static_cast<size_t>(entry->record - 1 - first) * recordLength_,
                                    recordLength_);
      if (auto checked = CheckEntry(job_.head, *entry, record, walk.list->fingerprinted ? &walk.fingerprints : nullptr,
                                    walk.tally);
          !checked)
        return Stop(walk, entry->record, checked.error());
      walk.last = entry->record;
      if (entry->before.size() == 1 && !CheckSameSpan(walk, *entry, first + count, first, records)) return;
      if (auto next = walk.cursor.Advance(); !next) return Stop(walk, walk.last, next.error());
    }
    // Before the read's bytes go.
    walk.tally.fingerprints = walk.fingerprints.Flush();
  }

  // Checks as CheckEntry, in batches, the entries after `entry` (just
  // checked, its span one byte) that share its span and lie up to record
  // `last`, among the read's records from index `first` on. False when one
  // fails, the walk then stopped.
  bool CheckSameSpan(Walk& walk, const journal::Entry& entry, int64_t last, int64_t first, const char* records) const {
    const journal::Entry rule = entry;  // the cursor moves the one it holds
    const size_t begin = job_.head.fieldOffset + rule.offset;
    const char before = rule.before.front();
    const char after = rule.after.front();
    FingerprintSum* fingerprints = walk.list->fingerprinted ? &walk.fingerprints : nullptr;
    int64_t numbers[256];
    while (const size_t taken = walk.cursor.TakeSameSpan(last, numbers, std::size(numbers))) {
      int64_t pending = 0;
      for (size_t k = 0; k < taken; ++k) {
        const char* record = records + static_cast<size_t>(numbers[k] - 1 - first) * recordLength_;
        const char now = record[begin];
        const bool isAfter = now == after;
        pending += isAfter;
        if (!isAfter && now != before) [[unlikely]] {
          journal::Entry failed = rule;
          failed.record = numbers[k];
          PartTally ignored;
          auto checked = CheckEntry(job_.head, failed, std::string_view(record, recordLength_), nullptr, ignored);
          Stop(walk, failed.record, checked.error());
          return false;
        }
        if (fingerprints != nullptr) fingerprints->Add(numbers[k], record, begin, begin + 1);
      }
      walk.tally.pending += pending;
      walk.tally.planned += static_cast<int64_t>(taken);
      walk.last = numbers[taken - 1];
    }
    return true;
  }

  // The walks of list `l` joined, their counts added to `tally`.
  Result<void> Join(size_t l, PartTally& tally) const {
    const Walk* error = nullptr;
    for (const std::deque<Walk>& walks : stretches_)
      if (walks[l].error && (error == nullptr || walks[l].errorAt < error->errorAt)) error = &walks[l];
    if (error != nullptr) return std::unexpected(*error->error);
    const Walk* first = nullptr;
    const Walk* before = nullptr;
    for (const std::deque<Walk>& walks : stretches_) {
      const Walk& walk = walks[l];
      if (!walk.inList) continue;
      if (before != nullptr && before->cursor.At() != walk.begin)
        return std::unexpected(DamagedJournal(job_.path, "entrées dans le désordre"));
      tally.Add(walk.tally);
      if (first == nullptr) first = &walk;
      before = &walk;
    }
    if (auto unwalked = CheckUnwalkedBlocks(lists_[l], first, before); !unwalked) return unwalked;
    // Nothing may be left below the bound: an entry past the last record.
    if (before != nullptr) {
      const bool entryLeft = before->ended ? before->entryLeft : before->cursor.Entry() != nullptr;
      if (entryLeft) return std::unexpected(OutsideTheTable(job_));
      return {};
    }
    EntryCursor rest(job_, lists_[l]);
    if (auto sought = rest.Seek(0); !sought) return sought;
    if (rest.Entry() != nullptr) return std::unexpected(OutsideTheTable(job_));
    return {};
  }

  // A plan whose blocks the scan only framed: those that no walk read are
  // read and checked here, so that the plan is believed only once every
  // block of it held. Joined, the walks read every block from the first
  // one's first to the last one's last, and only those: a plan cut by a void
  // mark leaves its blocks past the mark unread, and blocks that a damaged
  // head sorted out of place are not walked.
  Result<void> CheckUnwalkedBlocks(const EntryList& list, const Walk* first, const Walk* last) const {
    if (!job_.planUnchecked || !list.indexed) return {};
    const std::vector<BlockAt>& blocks = *list.blocks;
    size_t from = blocks.size(), to = blocks.size();  // [from, to) was walked
    if (first != nullptr) {
      from = first->begin.first;
      to = std::min(last->cursor.At().first + 1, blocks.size());
    }
    std::string bytes;
    for (size_t b = 0; b < blocks.size(); ++b) {
      if (b >= from && b < to) continue;
      if (auto read = ReadChangeBlock(job_, blocks[b], bytes); !read) return std::unexpected(read.error());
    }
    return {};
  }

  const ScannedJob& job_;
  const std::vector<EntryList> lists_;
  const size_t recordLength_;
  std::vector<std::deque<Walk>> stretches_;  // a walk a list, for each stretch
};

// Reads every entry and checks it against the table: how many records hold
// their bytes after (to be given back). Every record is read once on the
// way, in the table's pass before the first write, which sees its flags.
Result<int64_t> CheckEntries(const ScannedJob& job, Table& table) {
  if (job.legacy) return CheckEntriesInOrder(job, table);
  StretchedCheck check(job, table.RecordLength());
  if (auto passed = table.CheckEveryRecord(check); !passed) return std::unexpected(passed.error());
  return check.Joined();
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
  auto field = CheckHead(*job, path, list->key, table);
  if (!field) {
    report.error = field.error();
    return std::nullopt;
  }
  report.field = FieldChoiceText(table.Fields(), *field);
  auto pending = CheckEntries(*job, table);
  if (!pending) {
    report.error = pending.error();
    return std::nullopt;
  }
  return CheckedJob{std::move(*job), *field, *pending};
}

// Adds the bytes [begin, end) to `changed`, joined to the span before when
// less than a page lies between them, as they will be written. Entries come
// in record order within a list; where lists meet, a span may come before
// the last one, and stays apart.
void AddSpan(std::vector<ByteSpan>& changed, size_t begin, size_t end) {
  if (!changed.empty() && begin >= changed.back().end && begin - changed.back().end < kWrittenPageBytes) {
    changed.back().end = std::max(changed.back().end, end);
  } else {
    changed.push_back({begin, end});
  }
}

// Gives back the bytes before of every entry (the check saw that each span
// lies in the field) as the table's records are read again, stretch after
// stretch, walking the lists of entries as the check did; a part's entries
// before those of the part before it, so that a record that two parts
// planned gets the bytes of the first. `always`: even to a record that
// holds them already, so that the table is written.
class StretchedPutBack final : public RecordsRewriter {
 public:
  StretchedPutBack(const ScannedJob& job, size_t recordLength, size_t fieldOffset, bool always)
      : job_(job), lists_(ListsOf(job)), recordLength_(recordLength), fieldOffset_(fieldOffset), always_(always) {}

  void Start(size_t stretches) override {
    stretches_.clear();
    stretches_.resize(stretches);
    for (Stretch& stretch : stretches_)
      for (auto list = lists_.rbegin(); list != lists_.rend(); ++list) stretch.walks.emplace_back(job_, *list);
  }

  Result<void> Rewrite(size_t stretch, int64_t first, int64_t count, char* records,
                       std::vector<ByteSpan>& changed) override {
    Stretch& mine = stretches_[stretch];
    for (Walk& walk : mine.walks) {
      if (!walk.started) {
        walk.started = true;
        if (auto sought = walk.cursor.Seek(first == 0 ? 0 : first + 1); !sought) return sought;
      }
      for (const journal::Entry* entry = walk.cursor.Entry(); entry != nullptr && entry->record <= first + count;
           entry = walk.cursor.Entry()) {
        const size_t begin = static_cast<size_t>(entry->record - 1 - first) * recordLength_ + fieldOffset_ +
                             entry->offset;
        const bool back = SameBytes(records + begin, entry->before);
        if (!back || always_) {
          PutBytes(records + begin, entry->before);
          AddSpan(changed, begin, begin + entry->before.size());
          if (!back) ++mine.restored;
        }
        if (entry->before.size() == 1) PutBackSameSpan(walk, *entry, first + count, first, records, changed, mine);
        if (auto next = walk.cursor.Advance(); !next) return next;
      }
    }
    return {};
  }

  // The stretch's walks and their blocks go; its count stays.
  void Finished(size_t stretch) override { stretches_[stretch].walks.clear(); }

  // The records given back other bytes than they held.
  int64_t Restored() const {
    int64_t restored = 0;
    for (const Stretch& stretch : stretches_) restored += stretch.restored;
    return restored;
  }

 private:
  struct Walk {
    Walk(const ScannedJob& job, const EntryList& list) : cursor(job, list) {}
    EntryCursor cursor;
    bool started = false;
  };
  struct Stretch {
    std::deque<Walk> walks;  // the lists' walks, the last part's first
    int64_t restored = 0;
  };

  // Gives back, in batches, the bytes of the entries after `entry` (just
  // given back, its span one byte) that share its span and lie up to record
  // `last`, among the read's records from index `first` on.
  void PutBackSameSpan(Walk& walk, const journal::Entry& entry, int64_t last, int64_t first, char* records,
                       std::vector<ByteSpan>& changed, Stretch& mine) const {
    const size_t at = fieldOffset_ + entry.offset;
    const char before = entry.before.front();
    int64_t numbers[256];
    while (const size_t taken = walk.cursor.TakeSameSpan(last, numbers, std::size(numbers))) {
      for (size_t k = 0; k < taken; ++k) {
        const size_t begin = static_cast<size_t>(numbers[k] - 1 - first) * recordLength_ + at;
        const bool back = records[begin] == before;
        if (!back || always_) {
          records[begin] = before;
          AddSpan(changed, begin, begin + 1);
          mine.restored += !back;
        }
      }
    }
  }

  const ScannedJob& job_;
  const std::vector<EntryList> lists_;
  const size_t recordLength_;
  const size_t fieldOffset_;
  const bool always_;
  std::deque<Stretch> stretches_;
};

// Gives back the bytes before of a journal of earlier versions, entry after
// entry, in place in the block held (the check saw that each span lies in
// the field): how many records held other bytes. `always`: as
// StretchedPutBack's, for the first entry.
Result<int64_t> PutBackInOrder(const ScannedJob& job, Table& table, size_t field, bool always) {
  int64_t restored = 0;
  const uint32_t here[] = {0};  // the current record, for Patched
  const size_t fieldOffset = table.Fields()[field].offset;
  auto given = ForEachEntry(job, 0, [&](const journal::Entry& entry) -> Result<void> {
    if (auto moved = table.Go(entry.record); !moved) return moved;
    char* span = table.Held().bytes + fieldOffset + entry.offset;
    const bool back = SameBytes(span, entry.before);
    if (back && !always) return {};
    always = false;
    std::memcpy(span, entry.before.data(), entry.before.size());
    if (!back) ++restored;
    return table.Patched(field, here);
  });
  if (!given) return std::unexpected(given.error());
  return restored;
}

// Gives back the bytes before of every entry of `job`: how many records
// held other bytes.
Result<int64_t> PutBackEveryEntry(const ScannedJob& job, Table& table, size_t field, bool always) {
  if (job.legacy) return PutBackInOrder(job, table, field, always);
  StretchedPutBack putBack(job, table.RecordLength(), table.Fields()[field].offset, always);
  if (auto rewritten = table.RewriteEveryRecord(putBack); !rewritten) return std::unexpected(rewritten.error());
  return putBack.Restored();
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
  auto restored = PutBackEveryEntry(job, table, field, dateOnly);
  if (!restored) return fail(restored.error());
  report.restored = *restored;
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
