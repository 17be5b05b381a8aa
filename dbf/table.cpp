#include "dbf/table.h"

#ifdef __linux__
#include <sched.h>
#endif

#include "dbf/field_choice.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "dbf/ascii_case.h"
#include "dbf/field_names.h"
#include "dbf/file.h"
#include "dbf/layout.h"
#include "dbf/stretches.h"
#include "dbf/writes_ahead.h"

namespace dbf {
namespace {

// The pass over the deletion flags before the first write reads in blocks
// a quarter of the record block's size: it only looks at one byte a record.
constexpr size_t kFlagReadsPerBlock = 4;
// Above this many record blocks' worth of bytes the pass is shared among a
// few threads, each reading stretches of the file in turn: it is bound by
// copying from the cache, which one core does at a fraction of what the
// memory gives.
constexpr uint64_t kParallelFlagCheckBlocks = kSharedPassBlocks;
constexpr unsigned kMostFlagCheckThreads = 8;

// Changes are written back by pages of the file: only the pages that hold
// an assigned byte, each run of such pages in one write, trimmed to the
// first and last assigned byte. A page between two changes is never
// rewritten, so that a hole in a sparse table stays a hole and a byte that
// nobody assigned is not put back.
constexpr uint64_t kPageBytes = kWrittenPageBytes;

// Said after a failed write or sync, when records may have been changed in
// the cache only.
constexpr const char* kMayNotBeOnDisk =
    " Des enregistrements modifiés avant l'échec ne sont peut-être pas sur le disque ; relancer la "
    "transformation refera ceux qui manquent.";

bool IsDeletionFlag(char flag, bool nulIsLive) {
  return flag == kLiveFlag || flag == kDeletedFlag || (nulIsLive && flag == kNulFlag);
}

// The first of `count` records laid end to end whose deletion flag is
// neither blank nor '*' (nor 0x00 where the table allows it), or `count`
// when every flag is sound.
int64_t FirstBadFlag(const char* records, int64_t count, size_t recordLength, bool nulIsLive) {
  for (int64_t i = 0; i < count; ++i)
    if (!IsDeletionFlag(records[static_cast<size_t>(i) * recordLength], nulIsLive)) return i;
  return count;
}

Error BadFlag(int64_t recordNumber, char flag);

// The cores this process may run on: on Linux those of its affinity mask
// (a run pinned to two cores shares its pass among two threads, not one a
// core of the machine), elsewhere the machine's.
unsigned UsableCores() {
#ifdef __linux__
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
    return static_cast<unsigned>(CPU_COUNT(&cores));
#endif
  return std::thread::hardware_concurrency();
}

// What the pass over one stretch of records found: the first bad flag, or
// the read that failed.
struct FlagCheck {
  std::optional<Error> error;
  int64_t errorAt = std::numeric_limits<int64_t>::max();  // record index of the bad flag or failed read
  bool nulFlag = false;                                   // the bad flag is 0x00
};

// Reads records [first, end) in pieces of `perRead` records, each piece at
// `offsetOf(record)` into `scratch`, and stops at the first bad flag or
// failed read.
template <class OffsetOf, class Seen>
FlagCheck CheckFlags(const File& file, int64_t first, int64_t end, int64_t perRead, size_t recordLength, bool nulIsLive,
                     std::vector<char>& scratch, OffsetOf offsetOf, Seen seen) {
  FlagCheck found;
  scratch.resize(std::max(scratch.size(),
                          static_cast<size_t>(std::min(perRead, std::max<int64_t>(end - first, 0))) * recordLength));
  for (int64_t at = first; at < end; at += perRead) {
    const int64_t count = std::min(perRead, end - at);
    const size_t bytes = static_cast<size_t>(count) * recordLength;
    if (auto read = file.ReadAt(offsetOf(at), std::span(scratch.data(), bytes)); !read) {
      found.error = read.error();
      found.errorAt = at;
      return found;
    }
    if (const int64_t bad = FirstBadFlag(scratch.data(), count, recordLength, nulIsLive); bad < count) {
      const char flag = scratch[static_cast<size_t>(bad) * recordLength];
      found.error = BadFlag(at + bad + 1, flag);
      found.errorAt = at + bad;
      found.nulFlag = flag == kNulFlag;
      return found;
    }
    seen(at, count, scratch.data());
  }
  return found;
}

// Whether a pass over `bytes` of records shares its work among threads:
// from eight record blocks' worth on.
bool SharedAmongThreads(uint64_t bytes, size_t blockBytes) { return bytes >= kParallelFlagCheckBlocks * blockBytes; }

// The threads a pass over `bytes` of records shares its work among: one
// below eight record blocks' worth, then one a usable core, at most eight.
unsigned PassThreads(uint64_t bytes, size_t blockBytes) {
  return SharedAmongThreads(bytes, blockBytes) ? std::clamp(UsableCores(), 1u, kMostFlagCheckThreads) : 1;
}

// The stretches of a pass over the records [first, end) in reads of
// `perRead` records among `threads` threads, where each begins in reads
// (StretchStarts). What a stretch keeps goes when it ends (Finished), so
// that memory does not grow with their number.
std::vector<int64_t> PassStretches(int64_t first, int64_t end, int64_t perRead, unsigned threads) {
  return StretchStarts((end - first + perRead - 1) / perRead, threads);
}

// Runs `pass(stretch, from, to, scratch)` over the records [first, end) cut
// into the stretches of whole reads of `perRead` records that begin at
// `starts` (PassStretches), shared among `threads` threads started for it,
// each with a Scratch of its own for all its stretches: what the
// stretch of the first record in error found. Threads that the system does
// not start leave their share to those it did; when it starts none, this
// thread takes every stretch.
//
// This thread waits rather than works beside them: a new thread often
// starts on the core of the one that started it, and while both keep
// working the system can leave them sharing that core for tens of
// milliseconds (measured on two cores: a pass that ran at one core's
// speed).
template <class Scratch, class Pass>
FlagCheck InStretches(Env& env, int64_t first, int64_t end, int64_t perRead, unsigned threads,
                      const std::vector<int64_t>& starts, Pass pass) {
  Scratch scratch;
  if (threads == 1 || starts.size() == 1) return pass(size_t{0}, first, end, scratch);
  const size_t stretches = starts.size();
  std::vector<FlagCheck> results(stretches);
  std::atomic<size_t> next = 0;
  auto work = [&](Scratch& mine) {
    for (size_t s = next++; s < stretches; s = next++) {
      const int64_t from = std::min(end, first + starts[s] * perRead);
      const int64_t to = s + 1 < stretches ? std::min(end, first + starts[s + 1] * perRead) : end;
      results[s] = pass(s, from, to, mine);
    }
  };
  std::vector<std::thread> workers(threads);
  unsigned started = 0;
  while (started < threads && env.StartThread(
                                  [&] {
                                    Scratch own;
                                    work(own);
                                  },
                                  workers[started]) == 0)
    ++started;
  if (started == 0) work(scratch);
  for (std::thread& worker : workers)
    if (worker.joinable()) worker.join();
  FlagCheck found;
  for (FlagCheck& result : results)
    if (result.errorAt < found.errorAt) found = std::move(result);
  return found;
}

Error BadFlag(int64_t recordNumber, char flag) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(flag);
  return Error{ErrorKind::Damaged, "L'enregistrement n° " + std::to_string(recordNumber) +
                                       " porte une marque d'effacement invalide (octet 0x" + kHex[byte >> 4] +
                                       kHex[byte & 0xF] + " au lieu d'un blanc ou d'un astérisque)."};
}

}  // namespace

struct Table::State {
  std::filesystem::path path;
  Env* env = nullptr;
  File file;
  Layout layout;
  uint64_t recordLength = 0;
  uint64_t fileSize = 0;
  // Whether 0x00 flags mark live records (NulFlagMarksLiveRecords); decided
  // at the first such flag, since it may take a read of the file's end.
  std::optional<bool> nulFlagIsLive;

  // The records [blockFirst, blockFirst + blockCount) as the file holds
  // them, with the current record's changes; [dirtyBegin, dirtyEnd) spans
  // the bytes of the block assigned since it was read, and pageDirty[p] the
  // assigned bytes that lie in the block's p-th page of the file.
  std::vector<char> block;
  int64_t blockCapacity = 1;  // in records
  size_t blockBytes = kDefaultBlockBytes;
  int64_t blockFirst = 0;
  int64_t blockCount = 0;
  size_t dirtyBegin = std::numeric_limits<size_t>::max();
  size_t dirtyEnd = 0;
  struct DirtyRange {
    size_t begin = std::numeric_limits<size_t>::max();  // in the block
    size_t end = 0;
  };
  std::vector<DirtyRange> pageDirty;
  uint64_t blockPageBase = 0;  // the file page of the block's first byte

  bool readOnly = false;
  bool changed = false;
  bool written = false;         // a write has been handed to the file
  bool flagsChecked = false;    // every flag from the block on has been seen
  bool refused = false;         // a check failed: nothing may be written
  std::optional<Error> broken;  // an I/O error: the walk cannot go on
  bool closed = false;

  std::array<uint8_t, kDateSize> openedDate{};
  std::optional<std::array<uint8_t, kDateSize>> dateOnClose;
  WriteObserver* observer = nullptr;
  RecordsWatcher* watcher = nullptr;  // during CheckEveryRecord

  uint64_t RecordOffset(int64_t record) const {
    return layout.headerLength + static_cast<uint64_t>(record) * recordLength;
  }
  bool Loaded(int64_t record) const { return record >= blockFirst && record < blockFirst + blockCount; }
  char* RecordBytes(int64_t record) { return block.data() + static_cast<size_t>(record - blockFirst) * recordLength; }
  bool Dirty() const { return dirtyBegin < dirtyEnd; }
  size_t PageOf(size_t inBlock) const {
    return static_cast<size_t>((RecordOffset(blockFirst) + inBlock) / kPageBytes - blockPageBase);
  }
  // Notes that the block's bytes [begin, end) were assigned.
  void MarkDirty(size_t begin, size_t end) {
    dirtyBegin = std::min(dirtyBegin, begin);
    dirtyEnd = std::max(dirtyEnd, end);
    const size_t last = PageOf(end - 1);
    for (size_t page = PageOf(begin); page <= last; ++page) {
      DirtyRange& range = pageDirty[page];
      range.begin = std::min(range.begin, begin);
      range.end = std::max(range.end, end);
    }
  }
  void ForgetDirty() {
    if (Dirty())
      std::fill(pageDirty.begin() + static_cast<ptrdiff_t>(PageOf(dirtyBegin)),
                pageDirty.begin() + static_cast<ptrdiff_t>(PageOf(dirtyEnd - 1)) + 1, DirtyRange{});
    dirtyBegin = std::numeric_limits<size_t>::max();
    dirtyEnd = 0;
  }

  // The first of `count` records laid end to end whose flag is not sound,
  // or `count`.
  Result<int64_t> FirstBadFlagOf(const char* records, int64_t count) {
    int64_t bad = FirstBadFlag(records, count, recordLength, nulFlagIsLive.value_or(false));
    if (bad == count || records[static_cast<size_t>(bad) * recordLength] != kNulFlag || nulFlagIsLive) return bad;
    const auto nulIsLive = NulIsLive();
    if (!nulIsLive) return std::unexpected(nulIsLive.error());
    if (*nulIsLive)
      bad += FirstBadFlag(records + static_cast<size_t>(bad) * recordLength, count - bad, recordLength, true);
    return bad;
  }

  // Whether 0x00 flags mark live records in this table, decided once: it
  // may take a read of the file's last byte.
  Result<bool> NulIsLive() {
    if (nulFlagIsLive) return *nulFlagIsLive;
    std::optional<uint8_t> lastByte;
    if (layout.exactHeader && fileSize > layout.headerLength) {
      char last = 0;
      if (auto read = file.ReadAt(fileSize - 1, std::span(&last, 1)); !read) return std::unexpected(read.error());
      lastByte = static_cast<uint8_t>(last);
    }
    nulFlagIsLive = NulFlagMarksLiveRecords(layout, fileSize, lastByte);
    return *nulFlagIsLive;
  }

  Result<void> Load(int64_t first) {
    blockFirst = first;
    blockCount = 0;
    blockPageBase = RecordOffset(first) / kPageBytes;
    const int64_t count = std::min(blockCapacity, layout.recordCount - first);
    const size_t bytes = static_cast<size_t>(count) * recordLength;
    if (auto read = file.ReadAt(RecordOffset(first), std::span(block.data(), bytes)); !read) return read;
    const auto bad = FirstBadFlagOf(block.data(), count);
    if (!bad) return std::unexpected(bad.error());
    if (*bad < count)
      return std::unexpected(BadFlag(first + *bad + 1, block[static_cast<size_t>(*bad) * recordLength]));
    blockCount = count;
    return {};
  }

  // Looks at the deletion flag of every record after the block, so that a
  // table refused for a bad flag is refused before its first write. Done at
  // the first write rather than at open, so that listings, simulations and
  // walks that change nothing never pay for it; it costs one more read pass
  // over the rest of the file, shared among threads on a large table. The
  // error told is the one of the first record in file order.
  Result<void> CheckFlagsAfterBlock() {
    FlagCheck found = CheckFlagsAfterBlock(nulFlagIsLive.value_or(false));
    // A 0x00 flag met before the table's rule for it was decided: decide it
    // now, and look again if it makes such flags live.
    if (found.nulFlag && !nulFlagIsLive) {
      const auto nulIsLive = NulIsLive();
      if (!nulIsLive) return std::unexpected(nulIsLive.error());
      if (*nulIsLive) found = CheckFlagsAfterBlock(true);
    }
    if (found.error) return std::unexpected(*found.error);
    flagsChecked = true;
    return {};
  }

  // With an observer that wants the plan, or a watcher, the pass reads
  // every record from the first, those of the block held included (as the
  // file holds them): the flags already seen are seen again, at the cost of
  // one block.
  FlagCheck CheckFlagsAfterBlock(bool nul) {
    RecordsWatcher* const plan = observer != nullptr ? observer->PlanWatcher() : nullptr;
    const int64_t first = plan != nullptr || watcher != nullptr ? 0 : blockFirst + blockCount;
    const int64_t end = layout.recordCount;
    const int64_t perRead = PerRead();
    auto offsetOf = [this](int64_t record) { return RecordOffset(record); };
    const unsigned threads = PassThreads(static_cast<uint64_t>(end - first) * recordLength, blockBytes);
    const std::vector<int64_t> starts = PassStretches(first, end, perRead, threads);
    if (plan != nullptr) plan->Start(starts.size());
    if (watcher != nullptr) watcher->Start(starts.size());
    return InStretches<std::vector<char>>(*env, first, end, perRead, threads, starts,
                                          [&](size_t stretch, int64_t from, int64_t to, std::vector<char>& scratch) {
                                            FlagCheck found = CheckFlags(
                                                file, from, to, perRead, recordLength, nul, scratch, offsetOf,
                                                [this, plan, stretch](int64_t at, int64_t count, const char* records) {
                                                  if (plan != nullptr) plan->Records(stretch, at, count, records);
                                                  if (watcher != nullptr) watcher->Records(stretch, at, count, records);
                                                });
                                            if (!found.error) {
                                              if (plan != nullptr) plan->Finished(stretch);
                                              if (watcher != nullptr) watcher->Finished(stretch);
                                            }
                                            return found;
                                          });
  }

  // The pass before the first write, now, when it has not run.
  Result<void> CheckBeforeWriting() {
    if (flagsChecked) return {};
    auto checked = CheckFlagsAfterBlock();
    if (!checked && checked.error().kind == ErrorKind::Damaged) refused = true;
    return checked;
  }

  // What the threads of a rewrite share: the observer is told by one of
  // them at a time, and the first write waits for BeforeFirstWrite.
  struct Rewriting {
    std::mutex observing;
    std::optional<Error> refusal;  // BeforeFirstWrite's, told to every thread that would write
    std::atomic<bool> failed = false;
  };

  // One read of a rewrite: the records [at, at + count) read again into
  // `records`, their flags checked again, handed to `rewriter` and its
  // changes written back, each write waiting for those from `pacedFrom`.
  Result<void> RewriteRead(Rewriting& shared, RecordsRewriter& rewriter, size_t stretch, int64_t at, int64_t count,
                           std::vector<char>& records, std::vector<ByteSpan>& spans, uint64_t pacedFrom) {
    const std::span<char> bytes(records.data(), static_cast<size_t>(count) * recordLength);
    spans.clear();
    if (auto read = file.ReadAt(RecordOffset(at), bytes); !read) return read;
    // Seen sound by the pass; another program may have written since.
    if (const int64_t bad = FirstBadFlag(bytes.data(), count, recordLength, nulFlagIsLive.value_or(false)); bad < count)
      return std::unexpected(BadFlag(at + bad + 1, bytes[static_cast<size_t>(bad) * recordLength]));
    if (auto rewritten = rewriter.Rewrite(stretch, at, count, bytes.data(), spans); !rewritten) return rewritten;
    if (spans.empty()) return {};
    return HandBack(shared, at, count, bytes, spans, pacedFrom);
  }

  // The reads of every record, in pieces of a quarter block, and the
  // threads that share them: as in the pass over the flags.
  int64_t PerRead() const {
    return std::max<int64_t>(1, static_cast<int64_t>(blockBytes / kFlagReadsPerBlock / recordLength));
  }
  unsigned RewriteThreads() const {
    return PassThreads(static_cast<uint64_t>(layout.recordCount) * recordLength, blockBytes);
  }

  // Before a rewrite: nothing pending, every flag checked.
  Result<void> ReadyToRewrite() {
    if (readOnly) return Fail(ErrorKind::NoPermission, "La table est ouverte en lecture seule : rien n'y est écrit.");
    if (Dirty())
      return Fail(ErrorKind::Misuse,
                  "La table ne peut être réécrite qu'avant toute autre modification de ses enregistrements.");
    if (auto checked = CheckBeforeWriting(); !checked) {
      broken = checked.error();
      return checked;
    }
    blockCount = 0;  // what it held is read again
    return {};
  }

  // Every record rewritten, stretch by stretch, each taken by whichever
  // thread is free, read by read in each. A stretch that fails stops the
  // others at their next read.
  Result<void> RewriteEveryRecord(RecordsRewriter& rewriter) {
    if (auto ready = ReadyToRewrite(); !ready) return ready;
    const int64_t perRead = PerRead();
    const unsigned threads = RewriteThreads();
    const std::vector<int64_t> starts = PassStretches(0, layout.recordCount, perRead, threads);
    rewriter.Start(starts.size());
    Rewriting shared;
    // A thread's buffer, and its writes on their way to the device over
    // all its stretches (as RewriteInFileOrder's): those still on their way
    // at its end are the sync's.
    struct Scratch {
      std::vector<char> records;
      std::optional<WritesOnTheirWay> onItsWay;
    };
    FlagCheck found = InStretches<Scratch>(
        *env, 0, layout.recordCount, perRead, threads, starts,
        [&](size_t stretch, int64_t from, int64_t to, Scratch& mine) {
          FlagCheck result;
          std::vector<char>& records = mine.records;
          records.resize(std::max(
              records.size(), static_cast<size_t>(std::min(perRead, std::max<int64_t>(to - from, 0))) * recordLength));
          if (!mine.onItsWay) mine.onItsWay.emplace(file, layout.headerLength, recordLength);
          std::vector<ByteSpan> spans;
          auto failAt = [&](const Error& error, int64_t at) {
            shared.failed = true;
            result.error = error;
            result.errorAt = at;
          };
          for (int64_t at = from; at < to && !shared.failed; at += perRead) {
            const int64_t count = std::min(perRead, to - at);
            auto done = RewriteRead(shared, rewriter, stretch, at, count, records, spans, RecordOffset(at));
            if (!done) {
              failAt(done.error(), at);
            } else if (!spans.empty()) {
              if (auto reached = mine.onItsWay->Handed(at, count); !reached)
                failAt(reached.error(), mine.onItsWay->FailedAt());
            }
          }
          if (!result.error && !shared.failed) rewriter.Finished(stretch);
          return result;
        });
    if (found.error) {
      broken = found.error;
      return std::unexpected(*found.error);
    }
    return {};
  }

  // Every record rewritten read after read in file order, each read taken
  // by whichever thread is free, while this thread tells `handed` of the
  // records of the reads done so far, when they reach the count it asked
  // for, and, a last time, of those of the reads done in all. Once `handed`
  // says stop, the Env asks to stop or a read fails, no read is taken any
  // more and those taken are finished: after a stop the records done are
  // exactly those before a read's end.
  Result<void> RewriteInFileOrder(RecordsRewriter& rewriter, const std::function<int64_t(int64_t)>& handed) {
    if (auto ready = ReadyToRewrite(); !ready) return ready;
    const int64_t end = layout.recordCount;
    const int64_t perRead = PerRead();
    const int64_t reads = (end + perRead - 1) / perRead;
    const unsigned threads = RewriteThreads();
    rewriter.Start(threads);
    Rewriting shared;
    std::atomic<int64_t> next = 0;    // the next read to take
    std::atomic<int64_t> done = 0;    // records of the reads done
    std::atomic<int64_t> wanted = 0;  // the count at which `handed` next wants to hear
    // Moves when `handed` is due, at a stop or a failure and at each thread's
    // end, under `told`: waking this thread after every read took a core
    // from the reads, a tenth of a run on two cores. A mutex and a condition
    // rather than an atomic wait: the atomic wait of the Windows build's
    // library has lost a wake-up and left the run waiting for ever under
    // wine.
    uint64_t events = 0;
    std::mutex told;
    std::condition_variable moved;
    auto tell = [&] {
      {
        const std::lock_guard<std::mutex> lock(told);
        ++events;
      }
      moved.notify_one();
    };
    std::atomic<unsigned> running = threads;
    std::atomic<bool> stop = false;
    std::vector<FlagCheck> results(threads);
    // `alone`: no other thread shares the reads, and this one tells
    // `handed` when it is due.
    auto work = [&](size_t thread, bool alone) {
      std::vector<char> records(static_cast<size_t>(std::min(perRead, end)) * recordLength);
      std::vector<ByteSpan> spans;
      WritesOnTheirWay onItsWay(file, layout.headerLength, recordLength);
      auto fail = [&](const Error& error, int64_t at) {
        shared.failed = true;
        results[thread].error = error;
        results[thread].errorAt = at;
      };
      while (!stop && !shared.failed) {
        const int64_t read = next.fetch_add(1);
        if (read >= reads) break;
        const int64_t at = read * perRead;
        const int64_t count = std::min(perRead, end - at);
        // Each thread keeps a few of its writes on their way to the device,
        // as many as it takes at its pace (WritesOnTheirWay), and then waits
        // for its own oldest, not for the others' that lie between. Records
        // count as done once their write has reached the device, so that the
        // progress told is the disk's and little is left for the sync.
        auto rewritten = RewriteRead(shared, rewriter, thread, at, count, records, spans, RecordOffset(at));
        if (!rewritten) {
          fail(rewritten.error(), at);
        } else if (spans.empty()) {
          done.fetch_add(count);
        } else if (auto reached = onItsWay.Handed(at, count); reached) {
          done.fetch_add(*reached);
        } else {
          rewritten = std::unexpected(reached.error());
          fail(reached.error(), onItsWay.FailedAt());
        }
        if (env->StopRequested()) stop = true;
        const bool due = !rewritten || stop || done.load() >= wanted.load();
        if (alone && due) {
          const int64_t answer = handed(done.load());
          if (answer == kStopRewrite) stop = true;
          wanted = answer;
        } else if (due) {
          tell();
        }
      }
      if (!shared.failed) {
        if (auto reached = onItsWay.AllReached(); reached) {
          done.fetch_add(*reached);
        } else {
          fail(reached.error(), onItsWay.FailedAt());
        }
      }
      running.fetch_sub(1);
      tell();
    };
    // The threads the system starts share the reads; when it starts none,
    // this one takes them all.
    std::vector<std::thread> workers(threads);
    unsigned started = 0;
    while (started < threads && env->StartThread([&work, started] { work(started, false); }, workers[started]) == 0)
      ++started;
    running.fetch_sub(threads - started);
    if (started == 0) {
      running = 1;
      work(0, true);
      handed(done.load());
    }
    for (uint64_t seen = 0; started > 0;) {
      {
        std::unique_lock<std::mutex> lock(told);
        moved.wait(lock, [&] { return events != seen; });
        seen = events;
      }
      const bool ended = running.load() == 0;
      const int64_t answer = handed(done.load());
      if (answer == kStopRewrite && !ended) stop = true;
      wanted = answer;
      if (ended) break;
    }
    for (std::thread& worker : workers)
      if (worker.joinable()) worker.join();
    FlagCheck found;
    for (FlagCheck& result : results)
      if (result.errorAt < found.errorAt) found = std::move(result);
    if (found.error) {
      broken = found.error;
      return std::unexpected(*found.error);
    }
    return {};
  }

  // Writes the changes `spans` of the records [at, at + count), read into
  // `records`, telling the observer as Flush does, one stretch at a time.
  Result<void> HandBack(Rewriting& shared, int64_t at, int64_t count, std::span<const char> records,
                        std::vector<ByteSpan>& spans, uint64_t pacedFrom) {
    {
      const std::lock_guard lock(shared.observing);
      if (shared.refusal) return std::unexpected(*shared.refusal);
      if (auto ready = BeforeWrite(); !ready) {
        if (refused) shared.refusal = ready.error();
        return ready;
      }
    }
    auto put = WriteSpans(RecordOffset(at), records, spans, pacedFrom);
    const std::lock_guard lock(shared.observing);
    AfterWrite(at, at + count, put);
    return put;
  }

  // Writes the bytes of `records`, read at `offset`, that `spans` say were
  // changed: only the pages that hold a changed byte, each run of such
  // pages in one write, trimmed to its first and last changed byte. Each
  // write waits for those before it from `pacedFrom`, its stretch's start.
  Result<void> WriteSpans(uint64_t offset, std::span<const char> records, std::vector<ByteSpan>& spans,
                          uint64_t pacedFrom) {
    // In order already, unless several lists of changes met in one read.
    if (!std::is_sorted(spans.begin(), spans.end())) std::sort(spans.begin(), spans.end());
    for (size_t i = 0; i < spans.size();) {
      const size_t begin = spans[i].begin;
      size_t end = spans[i].end;
      while (++i < spans.size() && (offset + spans[i].begin) / kPageBytes <= (offset + end - 1) / kPageBytes + 1)
        end = std::max(end, spans[i].end);
      if (auto put = WriteBack(offset + begin, records.subspan(begin, end - begin), pacedFrom); !put) return put;
    }
    return {};
  }

  // Hands the block's changed pages to the file. On failure the block's
  // changes are dropped: the caller reports the error and stops.
  Result<void> Flush() {
    if (!Dirty()) return {};
    auto ready = CheckBeforeWriting();
    if (ready) ready = BeforeWrite();
    if (!ready) {
      ForgetDirty();
      return ready;
    }
    Result<void> put;
    const size_t last = PageOf(dirtyEnd - 1);
    for (size_t page = PageOf(dirtyBegin); page <= last && put;) {
      if (pageDirty[page].begin >= pageDirty[page].end) {
        ++page;
        continue;
      }
      const size_t begin = pageDirty[page].begin;
      size_t end = pageDirty[page].end;
      while (++page <= last && pageDirty[page].begin < pageDirty[page].end) end = std::max(end, pageDirty[page].end);
      put = WriteBack(RecordOffset(blockFirst) + begin, std::span<const char>(block.data() + begin, end - begin));
    }
    // A failed write may have reached the file in part, page by page: its
    // records are told as written or not.
    const auto length = static_cast<size_t>(recordLength);
    AfterWrite(blockFirst + static_cast<int64_t>(dirtyBegin / length),
               blockFirst + static_cast<int64_t>((dirtyEnd + length - 1) / length), put);
    ForgetDirty();
    return put;
  }

  // Tells the observer of the table's next write, the first one after the
  // pass included. An error refuses the write, and every later one when
  // nothing was written yet.
  Result<void> BeforeWrite() {
    if (observer != nullptr) {
      auto ready = written ? Result<void>() : observer->BeforeFirstWrite();
      if (ready) ready = observer->BeforeBlockWrite();
      if (!ready) {
        if (!written) refused = true;
        return ready;
      }
    }
    written = changed = true;
    return {};
  }

  // Tells the observer that the records [first, end) were handed to the
  // file, or that their write `put` failed; its error fails the write.
  void AfterWrite(int64_t first, int64_t end, Result<void>& put) {
    if (observer == nullptr) return;
    auto told = observer->RecordsWritten(first, end, !put);
    if (put && !told) put = told;
  }

  // Writes to the file; a failure that may have left changes in the cache
  // only says so.
  Result<void> WriteBack(uint64_t offset, std::span<const char> bytes, uint64_t pacedFrom = 0) {
    auto put = file.WriteAt(offset, bytes, pacedFrom);
    if (put) return put;
    Error error = put.error();
    // A table cut short by another program is told as it is: running again
    // would not finish anything there.
    const auto size = file.Size();
    if (error.kind == ErrorKind::Io && size && *size >= offset + bytes.size()) error.message += kMayNotBeOnDisk;
    return std::unexpected(std::move(error));
  }

  // Holds the block of `record`, reading it when it is not loaded.
  Result<void> MoveTo(int64_t record) {
    if (broken) return std::unexpected(*broken);
    if (record >= layout.recordCount || Loaded(record)) return {};
    auto moved = Flush();
    if (moved) moved = Load(record);
    if (!moved) broken = moved.error();
    return moved;
  }

  // Today in local time, as dBASE writers date a table. std::localtime
  // hands back a shared buffer: read at once, on the one thread that
  // uses the table.
  std::array<uint8_t, kDateSize> Today() const {
    const std::time_t now = std::time(nullptr);
    const std::tm local = *std::localtime(&now);
    return LastUpdateBytes(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, layout);
  }

  // Writes the date of last update; returns the bytes written.
  Result<std::array<uint8_t, kDateSize>> WriteDate() {
    const std::array<uint8_t, kDateSize> date = dateOnClose ? *dateOnClose : Today();
    auto put = WriteBack(kDateOffset, std::span(reinterpret_cast<const char*>(date.data()), date.size()));
    if (!put) return std::unexpected(put.error());
    return date;
  }
};

Context ProgramContext() {
  Context context;
  context.SetAutoOpen(false);
  context.SetExclusive(true);
  return context;
}

Result<Table> Context::Open(const std::filesystem::path& path) const {
  if (autoOpen_)
    return Fail(ErrorKind::Unsupported,
                "Les fichiers d'index ne sont pas gérés : la table doit être ouverte sans ses index.");
  auto file = readOnly_ ? File::OpenForReading(*env_, path, exclusive_) : File::Open(*env_, path, exclusive_);
  if (!file) return std::unexpected(file.error());
  auto size = file->Size();
  if (!size) return std::unexpected(size.error());

  std::vector<uint8_t> header(std::min<uint64_t>(*size, kHeaderSize));
  if (auto read = file->ReadAt(0, std::span(reinterpret_cast<char*>(header.data()), header.size())); !read)
    return std::unexpected(read.error());
  if (header.size() == kHeaderSize) {
    const uint32_t headerLength = HeaderLengthOf(std::span<const uint8_t, kHeaderSize>(header.data(), kHeaderSize));
    // The header and the first record's deletion flag, which DecodeLayout
    // looks at when no 0x0D closes the field list.
    const size_t wanted = std::min<uint64_t>(*size, std::max<uint64_t>(uint64_t{headerLength} + 1, kHeaderSize));
    header.resize(wanted);
    auto rest = std::span(reinterpret_cast<char*>(header.data()) + kHeaderSize, wanted - kHeaderSize);
    if (auto read = file->ReadAt(kHeaderSize, rest); !read) return std::unexpected(read.error());
  }
  auto layout = DecodeLayout(header, *size);
  if (!layout) return std::unexpected(layout.error());
  // Only a whole record's room after the counted records can hold one.
  if (const uint64_t end = RecordsEnd(*layout); end + layout->recordLength <= *size) {
    char after = 0;
    if (auto read = file->ReadAt(end, std::span(&after, 1)); !read) return std::unexpected(read.error());
    if (auto checked = CheckBytesAfterRecords(*layout, *size, static_cast<uint8_t>(after)); !checked)
      return std::unexpected(checked.error());
  }
  DecodeFieldNames(layout->fields, layout->languageDriver, path);

  auto state = std::make_unique<Table::State>();
  state->path = path;
  state->file = std::move(*file);
  state->layout = std::move(*layout);
  state->readOnly = readOnly_;
  state->recordLength = state->layout.recordLength;
  state->fileSize = *size;
  if (header.size() >= kDateOffset + kDateSize)
    std::copy_n(header.begin() + kDateOffset, kDateSize, state->openedDate.begin());
  state->blockBytes = blockBytes_;
  state->env = env_;
  state->blockCapacity = std::clamp<int64_t>(static_cast<int64_t>(blockBytes_ / state->recordLength), 1,
                                             std::max<int64_t>(1, state->layout.recordCount));
  state->block.resize(static_cast<size_t>(state->blockCapacity) * state->recordLength);
  // A block can start anywhere in a page: one page more than it fills.
  state->pageDirty.resize(state->block.size() / kPageBytes + 2);
  return Table(std::move(state));
}

Table::Table(std::unique_ptr<State> state) : state_(std::move(state)) {
  cursor_.fields = state_->layout.fields.data();
  cursor_.fieldCount = state_->layout.fields.size();
  cursor_.recordLength = state_->recordLength;
  cursor_.count = state_->layout.recordCount;
}

Table::Table(Table&& other) noexcept : state_(std::move(other.state_)), cursor_(other.cursor_) { other.cursor_ = {}; }

Table& Table::operator=(Table&& other) noexcept {
  if (this != &other) {
    if (state_) (void)Close();
    state_ = std::move(other.state_);
    cursor_ = other.cursor_;
    other.cursor_ = {};
  }
  return *this;
}

Table::~Table() {
  if (state_) (void)Close();
}

const std::filesystem::path& Table::Path() const { return state_->path; }
const std::vector<FieldInfo>& Table::Fields() const { return state_->layout.fields; }
Env& Table::Environment() const { return *state_->env; }

std::optional<size_t> Table::FindField(std::string_view name) const {
  const auto chosen = ChooseField(state_->layout.fields, name);
  return chosen ? std::optional<size_t>(*chosen) : std::nullopt;
}

int64_t Table::RecordCount() const { return state_->layout.recordCount; }
int64_t Table::BlockRecords() const { return state_->blockCapacity; }
bool Table::HasProductionIndex() const { return state_->layout.productionIndex; }

Result<void> Table::MoveTo(int64_t index) {
  State& s = *state_;
  if (s.closed) return Fail(ErrorKind::Misuse, "La table est fermée.");
  auto moved = s.MoveTo(index);
  cursor_.current = index;
  cursor_.record = moved && s.Loaded(index) ? s.RecordBytes(index) : nullptr;
  cursor_.blockEnd = s.block.data() + static_cast<size_t>(s.blockCount) * s.recordLength;
  return moved;
}

Result<void> Table::Top() { return MoveTo(0); }

Result<void> Table::Go(int64_t recordNumber) {
  if (recordNumber < 1 || recordNumber > state_->layout.recordCount)
    return Fail(ErrorKind::Misuse,
                "L'enregistrement n° " + std::to_string(recordNumber) + " n'existe pas dans la table.");
  return MoveTo(recordNumber - 1);
}

Result<void> Table::Assign(size_t field, std::string_view text) {
  State& s = *state_;
  if (s.broken) return std::unexpected(*s.broken);
  if (cursor_.record == nullptr) return Fail(ErrorKind::Misuse, "Aucun enregistrement n'est en cours.");
  if (field >= cursor_.fieldCount) return Fail(ErrorKind::NoSuchField, "Ce champ n'existe pas dans la table.");
  if (s.readOnly) return Fail(ErrorKind::NoPermission, "La table est ouverte en lecture seule : rien n'y est écrit.");
  const FieldInfo& info = cursor_.fields[field];
  char* bytes = cursor_.record + info.offset;
  const size_t copied = std::min<size_t>(text.size(), info.width);
  std::memmove(bytes, text.data(), copied);
  std::memset(bytes + copied, ' ', info.width - copied);
  const size_t begin = static_cast<size_t>(bytes - s.block.data());
  if (info.width > 0) s.MarkDirty(begin, begin + info.width);
  s.changed = true;
  return {};
}

Result<void> Table::Patched(size_t field, std::span<const uint32_t> indices) {
  State& s = *state_;
  if (indices.empty()) return {};
  if (s.broken) return std::unexpected(*s.broken);
  if (cursor_.record == nullptr) return Fail(ErrorKind::Misuse, "Aucun enregistrement n'est en cours.");
  if (field >= cursor_.fieldCount) return Fail(ErrorKind::NoSuchField, "Ce champ n'existe pas dans la table.");
  if (s.readOnly) return Fail(ErrorKind::NoPermission, "La table est ouverte en lecture seule : rien n'y est écrit.");
  const FieldInfo& info = cursor_.fields[field];
  if (info.width == 0) return {};
  const size_t base = static_cast<size_t>(cursor_.record - s.block.data()) + info.offset;
  for (const uint32_t index : indices) {
    const size_t begin = base + index * s.recordLength;
    s.MarkDirty(begin, begin + info.width);
  }
  s.changed = true;
  return {};
}

Result<void> Table::SkipHeld() {
  if (Eof()) return {};
  const HeldRecords held = Held();
  return MoveTo(std::min(cursor_.count, cursor_.current + std::max<int64_t>(held.count, 1)));
}

bool Table::Changed() const { return state_->changed; }
void Table::EveryFlagSeen() { state_->flagsChecked = true; }

Result<void> Table::RewriteEveryRecord(RecordsRewriter& rewriter) {
  State& s = *state_;
  if (s.closed) return Fail(ErrorKind::Misuse, "La table est fermée.");
  if (s.broken) return std::unexpected(*s.broken);
  cursor_.record = nullptr;
  cursor_.current = cursor_.count;
  return s.RewriteEveryRecord(rewriter);
}

Result<void> Table::RewriteInFileOrder(RecordsRewriter& rewriter, const std::function<int64_t(int64_t)>& handed) {
  State& s = *state_;
  if (s.closed) return Fail(ErrorKind::Misuse, "La table est fermée.");
  if (s.broken) return std::unexpected(*s.broken);
  cursor_.record = nullptr;
  cursor_.current = cursor_.count;
  return s.RewriteInFileOrder(rewriter, handed);
}

Result<void> Table::CheckBeforeWriting() {
  State& s = *state_;
  if (s.closed) return Fail(ErrorKind::Misuse, "La table est fermée.");
  if (s.broken) return std::unexpected(*s.broken);
  return s.CheckBeforeWriting();
}

bool Table::SharesPasses() const {
  const State& s = *state_;
  return SharedAmongThreads(static_cast<uint64_t>(s.layout.recordCount) * s.recordLength, s.blockBytes);
}

Result<void> Table::CheckEveryRecord(RecordsWatcher& watcher) {
  State& s = *state_;
  if (s.closed) return Fail(ErrorKind::Misuse, "La table est fermée.");
  if (s.broken) return std::unexpected(*s.broken);
  s.watcher = &watcher;
  auto checked = s.CheckFlagsAfterBlock();
  s.watcher = nullptr;
  if (!checked && checked.error().kind == ErrorKind::Damaged) s.refused = true;
  return checked;
}
std::array<uint8_t, kDateSize> Table::OpenedDate() const { return state_->openedDate; }
std::array<uint8_t, kDateSize> Table::DateToday() const { return state_->Today(); }
void Table::SetDateOnClose(const std::array<uint8_t, kDateSize>& date) { state_->dateOnClose = date; }
void Table::SetWriteObserver(WriteObserver* observer) { state_->observer = observer; }
bool Table::Written() const { return state_->written; }

Result<void> Table::Close() {
  if (!state_ || state_->closed) return {};
  State& s = *state_;
  s.closed = true;
  cursor_.record = nullptr;
  Result<void> result;
  if (!s.refused && !s.broken) result = s.Flush();
  if (s.written) {
    auto dated = s.WriteDate();
    if (result && !dated) result = std::unexpected(dated.error());
    auto synced = s.file.Sync();
    if (s.observer != nullptr) s.observer->AfterSync(dated ? std::optional(*dated) : std::nullopt, synced.has_value());
    if (!synced) synced = Fail(synced.error().kind, synced.error().message + kMayNotBeOnDisk);
    if (result && !synced) result = synced;
    // Changes made to a file that no longer has the table's name are not
    // the table's: never a success.
    if (result) result = s.file.StillNamedBy(s.path);
  }
  s.file.Close();
  return result;
}

}  // namespace dbf
