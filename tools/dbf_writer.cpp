/*
 * Turns a TableDesign and its records into the bytes of a dBASE, dBASE 7 or Visual FoxPro table.
 * The layout functions work out positions and lengths from the design, and the header and record
 * encoders build on them. EncodeTable joins the pieces in one string, while StreamWriter sends the
 * same bytes to disk through a buffer, so a large table need not fit in memory. A StreamWriter
 * takes its records through Add and must end with Finish, the only call that tells whether the
 * table was written whole.
 */
#include "tools/dbf_writer.h"

#include <algorithm>
#include <fstream>

#include "dbf/layout.h"
#include "dbf/little_endian.h"

namespace dbf_writer {
namespace {

bool RightAligned(char type) { return type == 'N' || type == 'F'; }

}  // namespace

void PutLe16(std::string& out, size_t at, uint32_t value) { dbf::WriteLittleEndian(out, at, 2, value); }

void PutLe32(std::string& out, size_t at, uint32_t value) { dbf::WriteLittleEndian(out, at, 4, value); }

// The index may equal the number of fields: the result is then the place just after the last
// descriptor, where the terminator goes. HeaderLength and EncodeHeader both rely on this.
size_t DescriptorAt(const TableDesign& design, size_t field) {
  if (design.variant == Variant::DBase7) return dbf::kDbase7HeaderSize + field * dbf::kDbase7DescriptorSize;
  return dbf::kHeaderSize + field * dbf::kDescriptorSize;
}

// This is the real length of the header, padding included, whatever length the design announces.
uint32_t HeaderLength(const TableDesign& design) {
  size_t length = DescriptorAt(design, design.fields.size()) + 1;  // the terminator
  if (design.variant == Variant::VisualFoxPro) length += dbf::kFoxBacklinkSize;
  return static_cast<uint32_t>(length) + design.paddingAfterTerminator;
}

// Offsets start at 1, after the deletion mark. With widths 10 and 255, field 1 is at 11 and field
// 2 at 266. An index past the last field gives the end of the fields, which RecordLength uses.
uint32_t FieldOffset(const TableDesign& design, size_t field) {
  uint32_t offset = 1;
  for (size_t i = 0; i < field && i < design.fields.size(); ++i) offset += design.fields[i].width;
  return offset;
}

uint32_t RecordLength(const TableDesign& design) {
  return FieldOffset(design, design.fields.size()) + design.extraRecordBytes;
}

std::string EncodeHeader(const TableDesign& design, uint32_t recordCount) {
  // The header starts as zeros, so whatever is not set below stays zero, the rest of each field
  // name included.
  std::string header(HeaderLength(design), '\0');
  header[dbf::kVersionOffset] = static_cast<char>(design.version);
  for (size_t i = 0; i < dbf::kDateSize; ++i) header[dbf::kDateOffset + i] = static_cast<char>(design.date[i]);
  // An announced number replaces the true one in the header only; the bytes of the table still
  // follow the real layout.
  PutLe32(header, dbf::kRecordCountOffset, design.announced.recordCount.value_or(recordCount));
  PutLe16(header, dbf::kHeaderLengthOffset, design.announced.headerLength.value_or(HeaderLength(design)));
  PutLe16(header, dbf::kRecordLengthOffset, design.announced.recordLength.value_or(RecordLength(design)));
  header[kTransactionAt] = static_cast<char>(design.transaction);
  header[dbf::kEncryptionOffset] = static_cast<char>(design.encrypted);
  header[dbf::kTableFlagsOffset] = static_cast<char>(design.tableFlags);

  const bool dbase7 = design.variant == Variant::DBase7;
  const size_t nameBytes = dbase7 ? dbf::kDbase7FieldNameSize : dbf::kFieldNameSize;
  const size_t typeAt = dbase7 ? dbf::kDbase7FieldTypeOffset : dbf::kFieldTypeOffset;
  const size_t widthAt = dbase7 ? dbf::kDbase7FieldLengthOffset : dbf::kFieldLengthOffset;
  const size_t decimalsAt = dbase7 ? dbf::kDbase7FieldDecimalsOffset : dbf::kFieldDecimalsOffset;
  for (size_t i = 0; i < design.fields.size(); ++i) {
    const Field& field = design.fields[i];
    const size_t at = DescriptorAt(design, i);
    // One byte less than the room is copied at most, so a name that is too long is cut and still
    // ends with a zero.
    std::copy_n(field.name.begin(), std::min(field.name.size(), nameBytes - 1), header.begin() + static_cast<long>(at));
    header[at + typeAt] = field.type;
    // A character field wider than 255 puts the high byte of its width where the decimals go: 300
    // is stored as 44 and 1. The design's own decimals are then not written.
    const bool wide = field.type == 'C' && field.width > 255;
    header[at + widthAt] = static_cast<char>(field.width & 0xFF);
    header[at + decimalsAt] = static_cast<char>(wide ? field.width >> 8 : field.decimals);
    if (design.variant == Variant::VisualFoxPro) PutLe32(header, at + kFieldOffsetAt, FieldOffset(design, i));
  }
  const size_t at = DescriptorAt(design, design.fields.size());
  header[at] = static_cast<char>(dbf::kHeaderTerminator);
  return header;
}

// Each field fills its width exactly: a long value is cut, a missing one becomes blanks and
// surplus values are ignored. In a width of 10, "0145" gets six blanks after it, or before it when
// the type is N or F.
void AppendRecord(const TableDesign& design, const Record& record, std::string& out) {
  out.push_back(record.deleted ? '*' : ' ');
  for (size_t i = 0; i < design.fields.size(); ++i) {
    const Field& field = design.fields[i];
    const std::string_view value = i < record.values.size() ? std::string_view(record.values[i]) : std::string_view();
    const size_t kept = std::min<size_t>(value.size(), field.width);
    const size_t blanks = field.width - kept;
    if (RightAligned(field.type)) out.append(blanks, ' ');
    out.append(value.substr(0, kept));
    if (!RightAligned(field.type)) out.append(blanks, ' ');
  }
  out.append(design.extraRecordBytes, ' ');
}

std::string EncodeRecord(const TableDesign& design, const Record& record) {
  std::string out;
  out.reserve(RecordLength(design));
  AppendRecord(design, record, out);
  return out;
}

std::string EncodeTable(const TableDesign& design, const std::vector<Record>& records) {
  std::string out = EncodeHeader(design, static_cast<uint32_t>(records.size()));
  for (const Record& record : records) AppendRecord(design, record, out);
  if (design.endOfFileMarker) out.push_back(0x1A);
  return out;
}

bool WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open or write leaves the stream in error, so this one test after the flush covers all
  // three steps.
  return static_cast<bool>(out.flush());
}

namespace {

// fopen takes narrow names; Windows names are UTF-16.
std::FILE* OpenForWriting(const std::filesystem::path& path) {
#ifdef _WIN32
  return ::_wfopen(path.c_str(), L"wb");
#else
  return std::fopen(path.c_str(), "wb");
#endif
}

}  // namespace

StreamWriter::StreamWriter(const std::filesystem::path& path, TableDesign design, uint32_t recordCount)
    : design_(std::move(design)), expected_(recordCount), file_(OpenForWriting(path)) {
  // Without a file no header is written, and Finish will return false.
  if (!file_) return;
  const std::string header = EncodeHeader(design_, recordCount);
  ok_ = std::fwrite(header.data(), 1, header.size(), file_) == header.size();
  buffer_.reserve(1 << 20);
}

// A writer never finished has failed already: its close has nothing to add.
StreamWriter::~StreamWriter() {
  if (file_) (void)std::fclose(file_);
}

void StreamWriter::Add(const Record& record) {
  AppendRecord(design_, record, buffer_);
  ++added_;
  // The buffer is emptied while one more record still fits, so it does not outgrow its reserve:
  // with 1024-byte records that is at 1,047,552 bytes, after 1023 records.
  if (buffer_.size() >= (1 << 20) - RecordLength(design_)) {
    // After a first failure nothing more is written, but the buffer is still cleared, so it does
    // not keep growing.
    ok_ = ok_ && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
    buffer_.clear();
  }
}

bool StreamWriter::Finish() {
  if (!file_) return false;
  if (design_.endOfFileMarker) buffer_.push_back(0x1A);
  ok_ = ok_ && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
  buffer_.clear();
  // fclose stands first so that the file is closed even after a failure; it can also report a
  // write error that shows only then. The null pointer keeps the destructor from closing it again.
  ok_ = std::fclose(file_) == 0 && ok_;
  file_ = nullptr;
  // The header was written with the expected count before any record came, so a different number
  // of added records makes the table wrong and counts as a failure.
  return ok_ && added_ == expected_;
}

}  // namespace dbf_writer
