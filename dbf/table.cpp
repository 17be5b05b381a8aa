#include "dbf/table.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <vector>

#include "dbf/file.h"
#include "dbf/layout.h"

namespace dbf {
namespace {

// Records are read and written in blocks of about this size, whole records
// only: large enough that the system sees few calls (a block per megabyte),
// small enough that memory stays flat however large the table.
constexpr size_t kBlockBytes = 1 << 20;
// The pass over the deletion flags before the first write reads in smaller
// blocks: it only looks at one byte a record.
constexpr size_t kFlagCheckBytes = 256 << 10;

bool IsDeletionFlag(char flag) { return flag == kLiveFlag || flag == kDeletedFlag; }

// The first of `count` records laid end to end whose deletion flag is
// neither blank nor '*', or `count` when every flag is sound.
int64_t FirstBadFlag(const char* records, int64_t count, size_t recordLength) {
  for (int64_t i = 0; i < count; ++i)
    if (!IsDeletionFlag(records[static_cast<size_t>(i) * recordLength])) return i;
  return count;
}

Error BadFlag(int64_t recordNumber, char flag) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(flag);
  return Error{ErrorKind::Damaged, "L'enregistrement n° " + std::to_string(recordNumber) +
                                       " porte une marque d'effacement invalide (octet 0x" +
                                       kHex[byte >> 4] + kHex[byte & 0xF] +
                                       " au lieu d'un blanc ou d'un astérisque)."};
}

bool AsciiEqualIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

struct Table::State {
  std::filesystem::path path;
  File file;
  Layout layout;
  uint64_t recordLength = 0;

  // The records [blockFirst, blockFirst + blockCount) as the file holds
  // them, with the current record's changes; [dirtyBegin, dirtyEnd) are the
  // bytes of the block changed since it was read.
  std::vector<char> block;
  int64_t blockCapacity = 1;  // in records
  int64_t blockFirst = 0;
  int64_t blockCount = 0;
  size_t dirtyBegin = std::numeric_limits<size_t>::max();
  size_t dirtyEnd = 0;

  bool changed = false;
  bool written = false;          // a write has been handed to the file
  bool flagsChecked = false;     // every flag from the block on has been seen
  bool refused = false;          // a check failed: nothing may be written
  std::optional<Error> broken;   // an I/O error: the walk cannot go on
  bool closed = false;

  uint64_t RecordOffset(int64_t record) const {
    return layout.headerLength + static_cast<uint64_t>(record) * recordLength;
  }
  bool Loaded(int64_t record) const { return record >= blockFirst && record < blockFirst + blockCount; }
  char* RecordBytes(int64_t record) {
    return block.data() + static_cast<size_t>(record - blockFirst) * recordLength;
  }
  bool Dirty() const { return dirtyBegin < dirtyEnd; }
  void ForgetDirty() {
    dirtyBegin = std::numeric_limits<size_t>::max();
    dirtyEnd = 0;
  }

  Result<void> Load(int64_t first) {
    blockFirst = first;
    blockCount = 0;
    const int64_t count = std::min(blockCapacity, layout.recordCount - first);
    const size_t bytes = static_cast<size_t>(count) * recordLength;
    if (auto read = file.ReadAt(RecordOffset(first), std::span(block.data(), bytes)); !read) return read;
    if (const int64_t bad = FirstBadFlag(block.data(), count, recordLength); bad < count)
      return std::unexpected(BadFlag(first + bad + 1, block[static_cast<size_t>(bad) * recordLength]));
    blockCount = count;
    return {};
  }

  // Looks at the deletion flag of every record after the block, so that a
  // table refused for a bad flag is refused before its first write. Done at
  // the first write rather than at open, so that listings, simulations and
  // walks that change nothing never pay for it; it costs one more read pass
  // over the rest of the file.
  Result<void> CheckFlagsAfterBlock() {
    const int64_t perRead = std::max<int64_t>(1, static_cast<int64_t>(kFlagCheckBytes / recordLength));
    std::vector<char> scratch(static_cast<size_t>(std::min(perRead, layout.recordCount)) * recordLength);
    for (int64_t first = blockFirst + blockCount; first < layout.recordCount; first += perRead) {
      const int64_t count = std::min(perRead, layout.recordCount - first);
      const size_t bytes = static_cast<size_t>(count) * recordLength;
      if (auto read = file.ReadAt(RecordOffset(first), std::span(scratch.data(), bytes)); !read) return read;
      if (const int64_t bad = FirstBadFlag(scratch.data(), count, recordLength); bad < count)
        return std::unexpected(BadFlag(first + bad + 1, scratch[static_cast<size_t>(bad) * recordLength]));
    }
    flagsChecked = true;
    return {};
  }

  // Hands the changed span of the block to the file. On failure the block's
  // changes are dropped: the caller reports the error and stops.
  Result<void> Flush() {
    if (!Dirty()) return {};
    if (!flagsChecked) {
      if (auto checked = CheckFlagsAfterBlock(); !checked) {
        if (checked.error().kind == ErrorKind::Damaged) refused = true;
        ForgetDirty();
        return checked;
      }
    }
    written = true;
    const auto span = std::span<const char>(block.data() + dirtyBegin, dirtyEnd - dirtyBegin);
    auto put = file.WriteAt(RecordOffset(blockFirst) + dirtyBegin, span);
    ForgetDirty();
    return put;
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

  Result<void> WriteDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const auto date = LastUpdateBytes(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, layout);
    return file.WriteAt(kDateOffset, std::span(reinterpret_cast<const char*>(date.data()), date.size()));
  }
};

Result<Table> Context::Open(const std::filesystem::path& path) const {
  if (autoOpen_)
    return Fail(ErrorKind::Unsupported,
                "Les fichiers d'index ne sont pas gérés : la table doit être ouverte sans ses index.");
  auto file = File::Open(path, exclusive_);
  if (!file) return std::unexpected(file.error());
  auto size = file->Size();
  if (!size) return std::unexpected(size.error());

  std::vector<uint8_t> header(std::min<uint64_t>(*size, kHeaderSize));
  if (auto read = file->ReadAt(0, std::span(reinterpret_cast<char*>(header.data()), header.size())); !read)
    return std::unexpected(read.error());
  if (header.size() == kHeaderSize) {
    const uint32_t headerLength = HeaderLengthOf(std::span<const uint8_t, kHeaderSize>(header.data(), kHeaderSize));
    const size_t wanted = std::min<uint64_t>(*size, std::max<uint32_t>(headerLength, kHeaderSize));
    header.resize(wanted);
    auto rest = std::span(reinterpret_cast<char*>(header.data()) + kHeaderSize, wanted - kHeaderSize);
    if (auto read = file->ReadAt(kHeaderSize, rest); !read) return std::unexpected(read.error());
  }
  auto layout = DecodeLayout(header, *size);
  if (!layout) return std::unexpected(layout.error());

  auto state = std::make_unique<Table::State>();
  state->path = path;
  state->file = std::move(*file);
  state->layout = std::move(*layout);
  state->recordLength = state->layout.recordLength;
  state->blockCapacity = std::clamp<int64_t>(static_cast<int64_t>(kBlockBytes / state->recordLength), 1,
                                             std::max<int64_t>(1, state->layout.recordCount));
  state->block.resize(static_cast<size_t>(state->blockCapacity) * state->recordLength);
  return Table(std::move(state));
}

Table::Table(std::unique_ptr<State> state) : state_(std::move(state)) {
  cursor_.fields = state_->layout.fields.data();
  cursor_.fieldCount = state_->layout.fields.size();
  cursor_.recordLength = state_->recordLength;
  cursor_.count = state_->layout.recordCount;
}

Table::Table(Table&& other) noexcept : state_(std::move(other.state_)), cursor_(other.cursor_) {
  other.cursor_ = {};
}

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

std::optional<size_t> Table::FindField(std::string_view name) const {
  const auto& fields = state_->layout.fields;
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == name) return i;
  for (size_t i = 0; i < fields.size(); ++i)
    if (AsciiEqualIgnoringCase(fields[i].name, name)) return i;
  return std::nullopt;
}

int64_t Table::RecordCount() const { return state_->layout.recordCount; }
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
    return Fail(ErrorKind::Misuse, "L'enregistrement n° " + std::to_string(recordNumber) +
                                   " n'existe pas dans la table.");
  return MoveTo(recordNumber - 1);
}

Result<void> Table::Assign(size_t field, std::string_view text) {
  State& s = *state_;
  if (s.broken) return std::unexpected(*s.broken);
  if (cursor_.record == nullptr) return Fail(ErrorKind::Misuse, "Aucun enregistrement n'est en cours.");
  if (field >= cursor_.fieldCount) return Fail(ErrorKind::NoSuchField, "Ce champ n'existe pas dans la table.");
  const FieldInfo& info = cursor_.fields[field];
  char* bytes = cursor_.record + info.offset;
  const size_t copied = std::min<size_t>(text.size(), info.width);
  std::memmove(bytes, text.data(), copied);
  std::memset(bytes + copied, ' ', info.width - copied);
  const size_t begin = static_cast<size_t>(bytes - s.block.data());
  s.dirtyBegin = std::min(s.dirtyBegin, begin);
  s.dirtyEnd = std::max<size_t>(s.dirtyEnd, begin + info.width);
  s.changed = true;
  return {};
}

bool Table::Changed() const { return state_->changed; }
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
    if (result && !dated) result = dated;
    auto synced = s.file.Sync();
    if (result && !synced) result = synced;
  }
  s.file.Close();
  return result;
}

}  // namespace dbf
