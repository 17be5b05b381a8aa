#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "dbf/error.h"
#include "dbf/field_info.h"

namespace dbf {

// The dBASE file layout, every offset and size by name.
inline constexpr size_t kHeaderSize = 32;        // the fixed header of every variant
inline constexpr size_t kDescriptorSize = 32;    // one field descriptor, dBASE III to FoxPro
inline constexpr size_t kDbase7HeaderSize = 68;  // dBASE 7: header plus language driver
inline constexpr size_t kDbase7DescriptorSize = 48;
inline constexpr size_t kFoxBacklinkSize = 263;     // Visual FoxPro, after the terminator
inline constexpr uint8_t kHeaderTerminator = 0x0D;  // ends the field descriptors
// Some writers end the descriptors with a line feed instead (or 0x00, or no
// byte at all); see DecodeLayout for where such an end is believed.
inline constexpr uint8_t kLineFeedTerminator = 0x0A;
inline constexpr uint8_t kEndOfFileMarker = 0x1A;
inline constexpr char kDeletedFlag = '*';
inline constexpr char kLiveFlag = ' ';
// Left by some writers on live records; see NulFlagMarksLiveRecords.
inline constexpr char kNulFlag = '\0';

// In the fixed header.
inline constexpr size_t kVersionOffset = 0;
inline constexpr size_t kDateOffset = 1;  // year, month, day: one byte each
inline constexpr size_t kDateSize = 3;
inline constexpr size_t kRecordCountOffset = 4;    // 32-bit little-endian
inline constexpr size_t kHeaderLengthOffset = 8;   // 16-bit little-endian
inline constexpr size_t kRecordLengthOffset = 10;  // 16-bit little-endian
inline constexpr size_t kEncryptionOffset = 15;    // dBASE IV and later: non-zero, records are encrypted
inline constexpr size_t kTableFlagsOffset = 28;
inline constexpr size_t kLanguageDriverOffset = 29;    // the code page the table's text is in
inline constexpr uint8_t kProductionIndexFlag = 0x01;  // .mdx (dBASE) or .cdx (FoxPro)

// In a 32-byte field descriptor.
inline constexpr size_t kFieldNameSize = 11;
inline constexpr size_t kFieldTypeOffset = 11;
inline constexpr size_t kFieldLengthOffset = 16;
inline constexpr size_t kFieldDecimalsOffset = 17;

// In a 48-byte dBASE 7 field descriptor.
inline constexpr size_t kDbase7FieldNameSize = 32;
inline constexpr size_t kDbase7FieldTypeOffset = 32;
inline constexpr size_t kDbase7FieldLengthOffset = 33;
inline constexpr size_t kDbase7FieldDecimalsOffset = 34;

// What the header says, once checked against itself and the file's size.
struct Layout {
  uint8_t version = 0;
  uint8_t storedYear = 0;  // the date's year byte as found
  int64_t recordCount = 0;
  uint32_t headerLength = 0;  // records start here
  uint32_t recordLength = 0;
  bool productionIndex = false;
  bool foxFamily = false;  // FoxBASE, FoxPro or Visual FoxPro: decides the year and encryption bytes
  uint8_t languageDriver = 0;
  // The descriptors end on the header's last byte (before the backlink in
  // Visual FoxPro) and the widths fill the record exactly: the header leaves
  // no slack in which the records could have been shifted.
  bool exactHeader = false;
  std::vector<FieldInfo> fields;
};

// The bytes needed to judge a header: the fixed header, and then the whole
// header once its length is known.
uint32_t HeaderLengthOf(std::span<const uint8_t, kHeaderSize> fixedHeader);

// Decodes and checks a table's header. `header` holds the file's first
// min(header length + 1, file size) bytes (the header and the first
// record's deletion flag); `fileSize` is the file's real size. The variant
// is judged by structure (where the descriptors end and whether the widths
// add up to the record length), the version byte only choosing which
// variant to try first.
//
// A table is accepted when its records can be located with certainty, and
// refused when a write could land on other bytes than the field's:
//  - the header length holds the fixed header and whole descriptors, each
//    with a type byte that some dBASE variant could use (a printable
//    character) and a name of text;
//  - the widths fill the record length: exactly, or with room left at the
//    record's end only where a 0x0D closes the field list;
//  - the counted records lie inside the file.
// Whatever byte closes the field list: 0x0D anywhere after the last
// descriptor, or, where the widths fill the record exactly, any byte that
// is the header's last (0x0A, 0x00...) or none, the last descriptor ending
// the header; without a 0x0D, the first record must start with a deletion
// flag. A field of width 0 is believed where the widths fill the record
// exactly (the fields after it are then where the header puts them); any
// field a run does not touch is judged no further. What follows the counted
// records is never read as records (CheckBytesAfterRecords).
Result<Layout> DecodeLayout(std::span<const uint8_t> header, uint64_t fileSize);

// Where the counted records end in the file.
uint64_t RecordsEnd(const Layout& layout);

// Bytes after the counted records: an end-of-file marker and padding, or
// an older copy of a record after the marker, are left alone. Whole records
// after the counted ones with no marker between (the next byte is a live
// or deleted flag) are refused: that is what an append that never updated
// the count leaves, and records every reader of the header's count hides
// would keep their old numbers while the run says it is done.
// `byteAfterRecords` is the file's byte at RecordsEnd, when there is one.
Result<void> CheckBytesAfterRecords(const Layout& layout, uint64_t fileSize, std::optional<uint8_t> byteAfterRecords);

// Whether a deletion flag of 0x00 marks a live record. A header one byte off
// shifts every record, and the flag positions then hold record data, which
// may well be 0x00; so 0x00 is taken as a flag only where the table's bytes
// leave no room for a shift: an exact header, and after the last record
// nothing or the single end-of-file marker. `lastByte` is the file's last
// byte (needed only when one byte follows the records).
bool NulFlagMarksLiveRecords(const Layout& layout, uint64_t fileSize, std::optional<uint8_t> lastByte);

// The three date bytes for a table last updated on that day.
std::array<uint8_t, kDateSize> LastUpdateBytes(int year, int month, int day, const Layout& layout);

}  // namespace dbf
