#include "dbf/journal_store.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <system_error>
#include <utility>

#include "dbf/journal_hash.h"
#include "dbf/little_endian.h"

namespace dbf {
namespace {

// The longest part of the table's own name kept in its folder's name.
constexpr size_t kShownNameLength = 64;

std::string ShownName(const std::filesystem::path& key) {
  std::string shown;
  for (const char c : PathBytes(key.filename())) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_';
    if (shown.size() < kShownNameLength) shown.push_back(plain ? c : '_');
  }
  return shown;
}

// The bytes of the path that name one table: Windows' names ignore case.
std::string HashedPath(const std::filesystem::path& key) {
  std::string hashed = PathBytes(key);
#ifdef _WIN32
  for (char& c : hashed)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
#endif
  return hashed;
}

// FNV-1a, 64 bits: the name earlier versions gave a table's journal.
uint64_t LegacyHash(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const char byte : bytes) {
    hash ^= static_cast<uint8_t>(byte);
    hash *= 1099511628211ull;
  }
  return hash;
}

// The folder of the jobs of the table of `key`, in the journals' folder
// `journals`.
std::filesystem::path TableFolderIn(const std::filesystem::path& journals, const std::filesystem::path& key) {
  return journals / (ShownName(key) + "-" + journal::Sha256Hex(HashedPath(key), 32));
}

// Where earlier versions kept that table's journal.
std::filesystem::path LegacyPathIn(const std::filesystem::path& journals, const std::filesystem::path& key) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hash(16, '0');
  uint64_t value = LegacyHash(HashedPath(key));
  for (size_t i = 16; i-- > 0; value >>= 4) hash[i] = kHex[value & 0xF];
  return journals / (ShownName(key) + "-" + hash + ".journal");
}

constexpr std::string_view kJobSuffix = ".journal";
constexpr size_t kJobDigits = 8;

// A journal's bytes read ahead of the scan, kJournalReadAhead at a time (a
// block larger than that whole), so that the scan's small reads of frames
// and blocks cost one read of the file a piece, and a small journal is read
// once, whole.
class ReadAhead {
 public:
  explicit ReadAhead(const JournalReader& reader) : reader_(reader) {}
  uint64_t Size() const { return reader_.Size(); }
  // The bytes [offset, offset + length) of the file, fewer where it ends or
  // where it was cut since it was opened; valid until the next call.
  Result<std::string_view> Bytes(uint64_t offset, size_t length) {
    const uint64_t size = reader_.Size();
    if (offset >= size || length == 0) return std::string_view();
    length = static_cast<size_t>(std::min<uint64_t>(length, size - offset));
    if (offset < from_ || offset - from_ + length > held_.size()) {
      const auto want = static_cast<size_t>(std::min<uint64_t>(std::max(length, kJournalReadAhead), size - offset));
      held_.resize(want);
      auto read = reader_.ReadAt(offset, std::span(held_.data(), want));
      if (!read) {
        held_.clear();
        return std::unexpected(read.error());
      }
      held_.resize(*read);
      from_ = offset;
    }
    return std::string_view(held_).substr(static_cast<size_t>(offset - from_), length);
  }
  // The bytes [offset, offset + length) read on their own, fewer where the
  // file ends, leaving what is held: the head of a block not read whole.
  // Valid until the next Peek.
  Result<std::string_view> Peek(uint64_t offset, size_t length) {
    peeked_.resize(length);
    auto read = reader_.ReadAt(offset, std::span(peeked_.data(), length));
    if (!read) return std::unexpected(read.error());
    return std::string_view(peeked_).substr(0, *read);
  }
  // The whole file, when one read holds it; nothing otherwise. What is
  // held goes with it.
  std::string TakeWhole() {
    if (from_ != 0 || held_.size() != reader_.Size()) return {};
    from_ = 0;
    return std::exchange(held_, std::string());
  }

 private:
  const JournalReader& reader_;
  std::string held_;
  uint64_t from_ = 0;  // where held_ lies in the file
  std::string peeked_;
};

// Reads whole blocks of a journal file, checking each.
class BlockWalk {
 public:
  explicit BlockWalk(ReadAhead& ahead) : ahead_(ahead) {}
  enum class Step { Block, End, Torn, Bad };
  // The next block; Torn when the file ends within it or its check fails
  // and it reaches the file's end (a write cut short), Bad when a block
  // that is followed by more bytes does not hold, or when the file no
  // longer holds the frame its size promised. `payload` points into the
  // read-ahead, until the next block is read.
  // With `seed`, the block is checked against it rather than the chain,
  // and the chain goes on from where it was.
  Result<Step> Next(char& type, std::string_view& payload, BlockAt& at, std::optional<uint64_t> seed = std::nullopt) {
    const uint64_t from = seed.value_or(check_);
    const uint64_t size = ahead_.Size();
    if (offset_ == size) return Step::End;
    if (size - offset_ < journal::kBlockFrame) return Step::Torn;
    auto frame = ahead_.Bytes(offset_, 5);
    if (!frame) return std::unexpected(frame.error());
    if (frame->size() < 5) return Step::Bad;
    const uint64_t length = ReadLittleEndian(*frame, 1, 4);
    if (length > journal::kMaxBlockPayload)
      return size - offset_ <= length + journal::kBlockFrame ? Step::Torn : Step::Bad;
    if (size - offset_ < length + journal::kBlockFrame) return Step::Torn;
    const size_t whole = static_cast<size_t>(length) + journal::kBlockFrame;
    auto bytes = ahead_.Bytes(offset_, whole);
    if (!bytes) return std::unexpected(bytes.error());
    // Bytes the file no longer holds fail the check, as other bytes would.
    const uint64_t check = bytes->size() == whole ? journal::Hash64(from, bytes->substr(0, whole - 8)) : 0;
    if (bytes->size() != whole || check != ReadLittleEndian(*bytes, whole - 8, 8))
      return offset_ + whole == size ? Step::Torn : Step::Bad;
    type = (*bytes)[0];
    payload = bytes->substr(5, static_cast<size_t>(length));
    at = BlockAt{offset_ + 5, static_cast<uint32_t>(length), from, 0};
    offset_ += whole;
    if (!seed) check_ = check;
    lastCheck_ = check;
    return Step::Block;
  }
  // The change block at the walk's place framed only, its payload neither
  // read whole nor checked: where it lies, the part's `seed` its check
  // follows and the first record it names. False, the walk standing where it
  // stood, when the frame there is of another block, the block runs past the
  // file's end or names no first record: Next then reads it whole.
  Result<bool> FrameChanges(uint64_t seed, BlockAt& at) {
    // A frame, the 0 that opens the 'A' control, the 'A' and its varint.
    constexpr size_t kHead = 5 + 1 + 1 + 10;
    const uint64_t size = ahead_.Size();
    if (size - offset_ < journal::kBlockFrame) return false;
    auto head = ahead_.Peek(offset_, kHead);
    if (!head) return std::unexpected(head.error());
    if (head->size() < 5 || (*head)[0] != journal::kBlockChanges) return false;
    const uint64_t length = ReadLittleEndian(*head, 1, 4);
    if (length > journal::kMaxBlockPayload || size - offset_ < length + journal::kBlockFrame) return false;
    const std::optional<int64_t> first = journal::FirstRecordOf(head->substr(5, static_cast<size_t>(length)));
    if (!first) return false;
    at = BlockAt{offset_ + 5, static_cast<uint32_t>(length), seed, *first};
    offset_ += length + journal::kBlockFrame;
    return true;
  }
  uint64_t Offset() const { return offset_; }
  uint64_t Check() const { return check_; }
  // The check of the last block read, chained or not.
  uint64_t LastCheck() const { return lastCheck_; }
  void Chain(uint64_t check) { check_ = check; }
  void Start(uint64_t offset, uint64_t check = 0) {
    offset_ = offset;
    check_ = check;
  }

 private:
  ReadAhead& ahead_;
  uint64_t offset_ = 0;
  uint64_t check_ = 0;
  uint64_t lastCheck_ = 0;
};

uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
uint64_t SaturatingMul(uint64_t a, uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

}  // namespace

std::string PathBytes(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path JournalKey(const std::filesystem::path& table) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(table, error);
  if (error) absolute = table;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  if (error) return absolute.lexically_normal();
  return resolved;
}

Result<TableJournals> FindTableJournals(Env& env, const std::filesystem::path& table, bool make) {
  auto journals = JournalFolder(env);
  if (!journals) return std::unexpected(journals.error());
  TableJournals found;
  found.key = JournalKey(table);
  found.folder = TableFolderIn(*journals, found.key);
  found.legacy = LegacyPathIn(*journals, found.key);
  std::error_code error;
  const bool existed = std::filesystem::exists(std::filesystem::symlink_status(found.folder, error));
  found.folderExists = make || existed;
  found.made = make && !existed;
  if (found.folderExists) {
    if (auto made = MakePrivateFolder(env, found.folder); !made) return std::unexpected(made.error());
  }
  return found;
}

Result<std::filesystem::path> TableJournalFolder(Env& env, const std::filesystem::path& table, bool make) {
  auto found = FindTableJournals(env, table, make);
  if (!found) return std::unexpected(found.error());
  return found->folder;
}

Result<std::filesystem::path> LegacyJournalPath(Env& env, const std::filesystem::path& table) {
  auto journals = JournalFolder(env);
  if (!journals) return std::unexpected(journals.error());
  return LegacyPathIn(*journals, JournalKey(table));
}

Result<std::vector<uint64_t>> JobNumbers(Env& env, const std::filesystem::path& folder) {
  auto entries = FolderEntries(env, folder);
  if (!entries) return std::unexpected(entries.error());
  std::vector<uint64_t> numbers;
  for (const std::filesystem::path& entry : *entries) {
    const std::string name = PathBytes(entry);
    if (name.size() != kJobDigits + kJobSuffix.size() || !name.ends_with(kJobSuffix)) continue;
    uint64_t number = 0;
    const auto [at, failed] = std::from_chars(name.data(), name.data() + kJobDigits, number);
    if (failed == std::errc() && at == name.data() + kJobDigits && number > 0) numbers.push_back(number);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

std::filesystem::path JobPath(const std::filesystem::path& folder, uint64_t number) {
  std::string name = std::to_string(number);
  if (name.size() < kJobDigits) name.insert(0, kJobDigits - name.size(), '0');
  return folder / (name + std::string(kJobSuffix));
}

uint64_t MostJournalBytes(int64_t records, uint32_t width) {
  // Each part: at most one entry a record, each at most its varint, a
  // span's control and both its byte strings; a frame every block.
  const uint64_t entry = 2ull * width + 32;
  const uint64_t part = SaturatingAdd(SaturatingMul(static_cast<uint64_t>(std::max<int64_t>(records, 0)), entry),
                                      1 << 16);
  return SaturatingAdd(SaturatingMul(part, 2 * kMostParts), 1 << 20);
}

Error DamagedJournal(const std::filesystem::path& path, const std::string& why) {
  return Error{ErrorKind::Journal, "Le journal « " + PathBytes(path.filename()) + " » est abîmé (" + why +
                                       ") : il n'est pas cru, la table n'est pas touchée."};
}

std::optional<journal::JobHead> ReadJobHead(Env& env, const std::filesystem::path& path) {
  auto reader = JournalReader::Open(env, path);
  if (!reader) return std::nullopt;
  ReadAhead ahead(*reader);
  auto magic = ahead.Bytes(0, 8);
  if (!magic || *magic != journal::kMagic2) return std::nullopt;
  BlockWalk walk(ahead);
  walk.Start(8);
  char type = 0;
  std::string_view payload;
  BlockAt at;
  auto step = walk.Next(type, payload, at);
  if (!step || *step != BlockWalk::Step::Block || type != journal::kBlockHead) return std::nullopt;
  return journal::DecodeHead(payload);
}

namespace {

// The journal at `path` opened for reading, refused unread when it is
// larger than `most`, what its table's jobs can need.
Result<JournalReader> OpenWithin(Env& env, const std::filesystem::path& path, uint64_t most) {
  auto reader = JournalReader::Open(env, path);
  if (!reader) return std::unexpected(reader.error());
  if (reader->Size() > most)
    return Fail(ErrorKind::Journal, "Le journal « " + PathBytes(path.filename()) + " » est plus grand (" +
                                        std::to_string(reader->Size()) +
                                        " octets) que tout ce qu'une transformation de cette table peut écrire : il "
                                        "n'est pas lu.");
  return reader;
}

// A job's blocks read in order, with the one read last (its payload valid
// until the next).
struct JobBlocks {
  explicit JobBlocks(const JournalReader& reader) : ahead(reader), walk(ahead) {}
  Result<BlockWalk::Step> Next(std::optional<uint64_t> seed = std::nullopt) {
    return walk.Next(type, payload, at, seed);
  }
  ReadAhead ahead;
  BlockWalk walk;
  char type = 0;
  std::string_view payload;
  BlockAt at;
};

Result<void> CheckMagic(JobBlocks& blocks, const std::filesystem::path& path) {
  auto magic = blocks.ahead.Bytes(0, 8);
  if (!magic) return std::unexpected(magic.error());
  if (*magic != journal::kMagic2) return std::unexpected(DamagedJournal(path, "ce n'est pas un journal de Korvane"));
  return {};
}

Result<journal::JobHead> ReadHead(JobBlocks& blocks, const std::filesystem::path& path) {
  auto step = blocks.Next();
  if (!step) return std::unexpected(step.error());
  if (*step != BlockWalk::Step::Block || blocks.type != journal::kBlockHead)
    return std::unexpected(DamagedJournal(path, "en-tête illisible"));
  const auto head = journal::DecodeHead(blocks.payload);
  if (!head || head->parts > kMostParts) return std::unexpected(DamagedJournal(path, "en-tête invalide"));
  return *head;
}

// A part's start, its plan and its seal, every block of which must hold:
// the table was written only once they were durable. The plan's blocks are
// checked against the part's start, in whatever order the threads wrote
// them, and come back in the order of their records. With `framesOnly`,
// the plan's change blocks are framed, not checked.
Result<ScannedPart> ReadSealedPart(JobBlocks& blocks, const std::filesystem::path& path, bool framesOnly) {
  auto step = blocks.Next();
  if (!step) return std::unexpected(step.error());
  if (*step != BlockWalk::Step::Block || blocks.type != journal::kBlockPart)
    return std::unexpected(DamagedJournal(path, "une partie manque"));
  ScannedPart part;
  const auto start = journal::DecodePartStart(blocks.payload);
  if (!start) return std::unexpected(DamagedJournal(path, "début de partie invalide"));
  part.start = *start;
  part.startAt = blocks.at;
  const uint64_t partSeed = blocks.walk.Check();
  for (;;) {
    if (framesOnly) {
      BlockAt framed;
      auto took = blocks.walk.FrameChanges(partSeed, framed);
      if (!took) return std::unexpected(took.error());
      if (*took) {
        part.plan.push_back(framed);
        continue;
      }
    }
    step = blocks.Next(partSeed);
    if (!step) return std::unexpected(step.error());
    if (*step != BlockWalk::Step::Block) return std::unexpected(DamagedJournal(path, "le plan n'est pas scellé"));
    if (blocks.type == journal::kBlockSeal) break;
    if (blocks.type != journal::kBlockChanges)
      return std::unexpected(DamagedJournal(path, "entrée inconnue dans le plan"));
    const std::optional<int64_t> first = journal::FirstRecordOf(blocks.payload);
    if (!first) return std::unexpected(DamagedJournal(path, "bloc du plan invalide"));
    blocks.at.first = *first;
    part.plan.push_back(blocks.at);
  }
  const auto seal = journal::DecodeSeal(blocks.payload);
  if (!seal || seal->blocks != static_cast<int64_t>(part.plan.size()))
    return std::unexpected(DamagedJournal(path, "sceau invalide"));
  part.seal = *seal;
  blocks.walk.Chain(blocks.walk.LastCheck());
  std::sort(part.plan.begin(), part.plan.end(), [](const BlockAt& a, const BlockAt& b) { return a.first < b.first; });
  return part;
}

// One block that the run appended after its part's seal: a void mark, a
// change told after it, or the part's end.
Result<void> TakeAppended(const JobBlocks& blocks, const std::filesystem::path& path, ScannedPart& part) {
  if (part.end) return std::unexpected(DamagedJournal(path, "bloc après la fin"));
  if (blocks.type == journal::kBlockVoid && !part.voidFrom) {
    part.voidFrom = journal::DecodeVoid(blocks.payload);
    if (!part.voidFrom) return std::unexpected(DamagedJournal(path, "marque invalide"));
  } else if (blocks.type == journal::kBlockChanges && part.voidFrom) {
    part.told.push_back(blocks.at);
  } else if (blocks.type == journal::kBlockEnd) {
    part.end = journal::DecodeEnd(blocks.payload);
    if (!part.end) return std::unexpected(DamagedJournal(path, "fin invalide"));
  } else {
    return std::unexpected(DamagedJournal(path, "bloc inattendu"));
  }
  return {};
}

// Whether a whole block, chained to the one before it, ends the file after
// `from`. A crash cuts short only the last append, so a block at `from` that
// reads as cut short while a whole block still ends the file was damaged
// (its length or its bytes changed), not cut: what follows it must not be
// forgotten. The file is read a window at a time, and a block only where a
// length says that it ends the file.
Result<bool> WholeBlockEndsTheFile(const JournalReader& reader, uint64_t from) {
  constexpr uint64_t kWindow = uint64_t{1} << 20;
  const uint64_t size = reader.Size();
  if (size < from + 8 + journal::kBlockFrame) return false;
  const uint64_t last = size - journal::kBlockFrame;  // the last place a block may begin
  std::string window;
  for (uint64_t start = from + 8; start <= last; start += kWindow) {
    window.resize(static_cast<size_t>(std::min(kWindow, last - start + 1) + 4));
    auto read = reader.ReadAt(start, std::span(window.data(), window.size()));
    if (!read) return std::unexpected(read.error());
    for (size_t i = 0; i + 5 <= *read; ++i) {
      const uint64_t at = start + i;
      const uint64_t length = ReadLittleEndian(window, i + 1, 4);
      if (length > journal::kMaxBlockPayload || at + journal::kBlockFrame + length != size) continue;
      std::string block(static_cast<size_t>(size - at + 8), '\0');  // with the check before it
      auto got = reader.ReadAt(at - 8, std::span(block.data(), block.size()));
      if (!got) return std::unexpected(got.error());
      if (*got != block.size()) continue;
      const uint64_t seed = ReadLittleEndian(block, 0, 8);
      if (journal::Hash64(seed, std::string_view(block).substr(8, block.size() - 16)) ==
          ReadLittleEndian(block, block.size() - 8, 8))
        return true;
    }
  }
  return false;
}

// What the run appended after the part's seal, up to the next part's start
// (read again as the next part) or, for the last part, the file's end; the
// last append may have been cut short by a crash.
Result<void> ReadAppended(JobBlocks& blocks, ScannedJob& job, ScannedPart& part, bool last) {
  for (;;) {
    const uint64_t before = blocks.walk.Offset();
    const uint64_t checkBefore = blocks.walk.Check();
    auto step = blocks.Next();
    if (!step) return std::unexpected(step.error());
    if (last && *step == BlockWalk::Step::Torn) {
      auto damaged = WholeBlockEndsTheFile(job.reader, before);
      if (!damaged) return std::unexpected(damaged.error());
      if (*damaged) return std::unexpected(DamagedJournal(job.path, "bloc illisible avant la fin"));
      return {};
    }
    if (last && *step == BlockWalk::Step::End) return {};
    if (*step != BlockWalk::Step::Block) return std::unexpected(DamagedJournal(job.path, "une partie manque"));
    if (blocks.type == journal::kBlockPart && !last) {
      blocks.walk.Start(before, checkBefore);
      return {};
    }
    if (auto taken = TakeAppended(blocks, job.path, part); !taken) return taken;
    job.validBytes = blocks.walk.Offset();
    job.lastCheck = blocks.walk.Check();
  }
}

}  // namespace

// The magic, the head, then each part: its sealed plan and what its run
// appended after it.
Result<ScannedJob> ScanJob(Env& env, const std::filesystem::path& path, uint64_t most, ScanPlan plan) {
  auto reader = OpenWithin(env, path, most);
  if (!reader) return std::unexpected(reader.error());
  ScannedJob job;
  job.path = path;
  job.planUnchecked = plan == ScanPlan::FramesOnly && reader->Size() > kJournalReadAhead;
  job.reader = std::move(*reader);
  JobBlocks blocks(job.reader);
  if (auto magic = CheckMagic(blocks, path); !magic) return std::unexpected(magic.error());
  blocks.walk.Start(8);
  auto head = ReadHead(blocks, path);
  if (!head) return std::unexpected(head.error());
  job.head = *head;
  for (uint32_t p = 0; p < job.head.parts; ++p) {
    auto part = ReadSealedPart(blocks, path, job.planUnchecked);
    if (!part) return std::unexpected(part.error());
    job.validBytes = blocks.walk.Offset();
    job.lastCheck = blocks.walk.Check();
    if (auto appended = ReadAppended(blocks, job, *part, p + 1 == job.head.parts); !appended)
      return std::unexpected(appended.error());
    job.parts.push_back(std::move(*part));
  }
  job.whole = blocks.ahead.TakeWhole();
  return job;
}

Result<ScannedJob> ScanLegacyJob(Env& env, const std::filesystem::path& path, uint64_t most) {
  auto reader = OpenWithin(env, path, most);
  if (!reader) return std::unexpected(reader.error());
  ScannedJob job;
  job.path = path;
  job.legacy = true;
  job.legacyBytes.resize(static_cast<size_t>(reader->Size()));
  auto read = reader->ReadAt(0, std::span(job.legacyBytes.data(), job.legacyBytes.size()));
  if (!read) return std::unexpected(read.error());
  job.legacyBytes.resize(*read);
  auto decoded = journal::DecodeJournal(job.legacyBytes);
  if (!decoded) return std::unexpected(decoded.error());
  job.legacyJournal = *decoded;
  const journal::RunDescription& run = decoded->run;
  job.head = journal::JobHead{
      run.identity, run.recordCount, run.fieldOffset, run.fieldWidth, run.fieldName, run.tablePath, "", "", 1};
  ScannedPart part;
  part.start.dateBefore = run.dateBefore;
  if (decoded->ended) part.end = journal::PartEnd{true, run.recordCount, decoded->count, decoded->dateAfter};
  job.parts.push_back(std::move(part));
  return job;
}

Result<std::string_view> ReadChangeBlock(const ScannedJob& job, const BlockAt& block, std::string& bytes) {
  const size_t size = static_cast<size_t>(block.length) + journal::kBlockFrame;
  std::string_view read;
  if (!job.whole.empty()) {
    read = std::string_view(job.whole).substr(std::min<size_t>(block.offset - 5, job.whole.size()), size);
  } else {
    bytes.resize(size);
    auto got = job.reader.ReadAt(block.offset - 5, std::span(bytes.data(), bytes.size()));
    if (!got) return std::unexpected(got.error());
    read = std::string_view(bytes).substr(0, *got);
  }
  if (read.size() != size ||
      journal::Hash64(block.seed, read.substr(0, size - 8)) != ReadLittleEndian(read, size - 8, 8))
    return std::unexpected(DamagedJournal(job.path, job.planUnchecked
                                                        ? "un bloc ne tient pas : abîmé, ou changé pendant sa lecture"
                                                        : "il a changé pendant sa lecture"));
  return read.substr(5, block.length);
}

Result<void> ForEachEntry(const ScannedJob& job, size_t part,
                          const std::function<Result<void>(const journal::Entry&)>& each) {
  if (job.legacy) {
    journal::ChangeReader reader(job.legacyJournal.changes);
    char before = 0, after = 0;
    while (const std::optional<journal::Change> change = reader.Next()) {
      before = change->before;
      after = change->after;
      if (auto done = each(
              journal::Entry{change->record, 0, std::string_view(&before, 1), std::string_view(&after, 1)});
          !done)
        return done;
    }
    return {};
  }
  const ScannedPart& scanned = job.parts[part];
  std::string bytes;
  auto walk = [&](const std::vector<BlockAt>& blocks, std::optional<int64_t> below) -> Result<void> {
    for (const BlockAt& block : blocks) {
      auto payload = ReadChangeBlock(job, block, bytes);
      if (!payload) return std::unexpected(payload.error());
      journal::EntryReader entries(*payload);
      while (const std::optional<journal::Entry> entry = entries.Next()) {
        if (below && entry->record >= *below) return {};
        if (auto done = each(*entry); !done) return done;
      }
      if (entries.Broken()) return std::unexpected(DamagedJournal(job.path, "entrée illisible"));
    }
    return {};
  };
  if (auto plan = walk(scanned.plan, scanned.voidFrom); !plan) return plan;
  return walk(scanned.told, std::nullopt);
}

}  // namespace dbf
