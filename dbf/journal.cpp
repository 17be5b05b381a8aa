#include "dbf/journal.h"

#include <algorithm>
#include <system_error>

namespace dbf {
namespace {

// The journal reaches its file in blocks of about this size.
constexpr size_t kJournalBlock = 256 << 10;

// The longest part of the table's own name kept in its journal's name.
constexpr size_t kShownNameLength = 64;

std::string PathBytes(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// FNV-1a, 64 bits: stable from one build and one machine to the next.
uint64_t HashOf(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const char byte : bytes) {
    hash ^= static_cast<uint8_t>(byte);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string JournalName(const std::filesystem::path& key) {
  std::string shown;
  for (const char c : PathBytes(key.filename())) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '_';
    if (shown.size() < kShownNameLength) shown.push_back(plain ? c : '_');
  }
  std::string hashed = PathBytes(key);
#ifdef _WIN32
  // Windows' names ignore case: T.DBF and t.dbf are one table.
  for (char& c : hashed)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
#endif
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hash(16, '0');
  uint64_t value = HashOf(hashed);
  for (size_t i = 16; i-- > 0; value >>= 4) hash[i] = kHex[value & 0xF];
  return shown + "-" + hash + ".journal";
}

}  // namespace

std::filesystem::path JournalKey(const std::filesystem::path& table) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(table, error);
  if (error) absolute = table;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  if (error) return absolute.lexically_normal();
  return resolved;
}

Result<std::filesystem::path> JournalPathFor(const std::filesystem::path& table) {
  auto folder = JournalFolder();
  if (!folder) return std::unexpected(folder.error());
  return *folder / JournalName(JournalKey(table));
}

void RunJournal::Prepare(const std::filesystem::path& path, const Table& table, size_t field) {
  path_ = path;
  env_ = &table.Environment();
  const FieldInfo& info = table.Fields()[field];
  run_.tablePath = PathBytes(JournalKey(path));
  run_.recordCount = table.RecordCount();
  run_.fieldName = info.name;
  run_.fieldOffset = info.offset;
  run_.fieldWidth = info.width;
  run_.dateBefore = table.OpenedDate();
  buffer_.reserve(kJournalBlock + (64 << 10));
}

Result<void> RunJournal::BeforeFirstWrite() {
  auto fail = [](const Error& error) {
    return Fail(ErrorKind::Journal, error.message + " Sans lui, la transformation ne pourrait pas être annulée.");
  };
  auto identity = IdentityOf(path_);
  if (!identity) return fail(identity.error());
  run_.identity = *identity;
  auto where = JournalPathFor(path_);
  if (!where) return fail(where.error());
  auto file = JournalFile::Create(*env_, *where);
  if (!file) return fail(file.error());
  file_ = std::move(*file);
  // The changes told so far are pending; the start goes before them.
  const std::string start = journal::EncodeStart(run_);
  buffer_.insert(0, start);
  committed_ = start.size();
  // The start reaches the file, which then takes the previous journal's
  // place: a run killed before its first write leaves the previous journal
  // whole, one killed after it a journal that says it did not end, never the
  // previous run's.
  auto placed = WriteOut();
  if (placed) placed = file_.Publish();
  if (!placed) {
    file_.Close();
    return fail(placed.error());
  }
  return {};
}

Result<void> RunJournal::WriteOut() {
  if (committed_ == 0) return {};
  auto written = file_.WriteAt(fileSize_, std::span(buffer_.data(), committed_));
  if (!written) {
    broken_ = true;
    return written;
  }
  fileSize_ += committed_;
  buffer_.erase(0, committed_);
  committed_ = 0;
  return {};
}

void RunJournal::DropPending() {
  buffer_.resize(committed_);
  encoder_ = committedEncoder_;
  pendingCount_ = 0;
}

void RunJournal::Commit(int64_t first, int64_t end, bool failed) {
  if (pendingCount_ == 0) return;
  if (!failed && pendingFirst_ - 1 >= first && pendingLast_ - 1 < end) {
    // Every pending change was written: the common case, nothing to re-encode.
    committed_ = buffer_.size();
    committedEncoder_ = encoder_;
    pendingCount_ = 0;
    return;
  }
  // A failed write, or only some of the records written: the pending changes
  // are encoded again, those written first.
  const std::vector<journal::Change> pending =
      committedEncoder_.Decode(std::string_view(buffer_).substr(committed_));
  DropPending();
  std::vector<journal::Change> later;
  for (journal::Change change : pending) {
    if (change.record - 1 >= first && change.record - 1 < end) {
      change.uncertain = failed;
      encoder_.Add(change, buffer_);
    } else {
      later.push_back(change);
    }
  }
  committed_ = buffer_.size();
  committedEncoder_ = encoder_;
  for (const journal::Change& change : later) Changed(change.record, change.before, change.after);
}

Result<void> RunJournal::RecordsWritten(int64_t first, int64_t end, bool failed) {
  if (broken_ || !file_.IsOpen())
    return Fail(ErrorKind::Journal, "Le journal d'annulation ne peut plus être écrit : la transformation est arrêtée.");
  Commit(first, end, failed);
  if (committed_ < kJournalBlock) return {};
  if (auto written = WriteOut(); !written) {
    return Fail(ErrorKind::Journal, written.error().message + " La transformation est arrêtée.");
  }
  return {};
}

void RunJournal::BeforeSync(std::optional<std::array<uint8_t, 3>> dateWritten) {
  if (!file_.IsOpen()) return;
  // Changes still pending never reached the table.
  DropPending();
  auto ended = [&]() -> Result<void> {
    if (broken_) return Fail(ErrorKind::Journal, "Le journal d'annulation n'a pas pu être écrit jusqu'au bout.");
    encoder_.End(dateWritten, buffer_);
    committed_ = buffer_.size();
    if (auto written = WriteOut(); !written) return written;
    const char state = journal::kEnded;
    if (auto marked = file_.WriteAt(journal::kStateOffset, std::span(&state, 1)); !marked) return marked;
    if (auto synced = file_.Sync(); !synced) {
      // A journal that may not survive is not offered for an undo.
      const char running = journal::kRunning;
      (void)file_.WriteAt(journal::kStateOffset, std::span(&running, 1));
      return synced;
    }
    return {};
  }();
  if (!ended) endProblem_ = ended.error();
  file_.Close();
}

}  // namespace dbf
