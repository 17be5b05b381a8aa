#include "dbf/layout.h"

#include <algorithm>
#include <optional>
#include <string>

#include "dbf/ascii_case.h"
#include "dbf/field_names.h"
#include "dbf/little_endian.h"

namespace dbf {
namespace {

uint16_t Le16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(ReadLittleEndian(bytes, at, 2));
}

uint32_t Le32(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint32_t>(ReadLittleEndian(bytes, at, 4));
}

// Where the descriptors of one family of variants sit and how they read.
struct DescriptorShape {
  size_t firstDescriptor;
  size_t descriptorSize;
  size_t nameSize;
  size_t typeOffset;
  size_t lengthOffset;
  size_t decimalsOffset;
};

constexpr DescriptorShape kClassicShape{kHeaderSize,      kDescriptorSize,    kFieldNameSize,
                                        kFieldTypeOffset, kFieldLengthOffset, kFieldDecimalsOffset};
constexpr DescriptorShape kDbase7Shape{kDbase7HeaderSize,      kDbase7DescriptorSize,    kDbase7FieldNameSize,
                                       kDbase7FieldTypeOffset, kDbase7FieldLengthOffset, kDbase7FieldDecimalsOffset};

// Version bytes written by the dBASE family and its relatives; a file with
// another first byte whose structure does not hold is no table at all.
bool KnownVersion(uint8_t version) {
  constexpr uint8_t kKnown[] = {0x02, 0x03, 0x04, 0x05, 0x07, 0x30, 0x31, 0x32, 0x43, 0x63, 0x7B,
                                0x83, 0x87, 0x8B, 0x8C, 0x8E, 0xB3, 0xCB, 0xE5, 0xF5, 0xFB};
  return std::ranges::find(kKnown, version) != std::end(kKnown);
}

bool FoxVersion(uint8_t version) {
  return version == 0x02 || version == 0x30 || version == 0x31 || version == 0x32 || version == 0xF5 || version == 0xFB;
}

// dBASE 7 marks itself with 4 in the low bits of the version byte.
bool LooksLikeDbase7(uint8_t version) { return (version & 0x07) == 0x04; }

Error Damaged(std::string message) { return Error{ErrorKind::Damaged, std::move(message)}; }

std::string N(uint64_t value) { return std::to_string(value); }

// A size in bytes, in French: 0 and 1 take the singular.
std::string Bytes(uint64_t value) { return N(value) + (value > 1 ? " octets" : " octet"); }

// A sentence that follows a colon starts in lower case.
std::string AfterColon(std::string sentence) {
  if (!sentence.empty()) sentence.front() = AsciiLowerChar(sentence.front());
  return sentence;
}

// How the list of descriptors is closed.
enum class ListEnd {
  CarriageReturn,  // 0x0D at a descriptor's place, anywhere in the header
  LastByte,        // another byte (0x0A, 0x00, ...) that is the header's last
  HeaderEnd,       // no byte at all: the last descriptor ends the header
};

// The fields of one descriptor shape and where their list ends.
struct FieldList {
  std::vector<FieldInfo> fields;
  ListEnd end = ListEnd::CarriageReturn;
  size_t listEnd = 0;        // just past the closing byte, or the header's end
  bool exactWidths = false;  // 1 + the widths is the record length
};

std::string ByteText(uint8_t byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("0x") + kHex[byte >> 4] + kHex[byte & 0xF];
}

// A descriptor whose type byte or name no writer makes: the header was
// damaged, or is read at the wrong place. Every dBASE variant types its
// fields with a printable letter or sign and names them with text, never
// with an empty name or a control byte.
std::optional<Error> InsaneDescriptor(const FieldInfo& field, size_t number) {
  const auto type = static_cast<uint8_t>(field.type);
  if (type <= 0x20 || type >= 0x7F)
    return Damaged("Le champ n° " + N(number) + " a un type (octet " + ByteText(type) +
                   ") qu'aucune variante de dBASE ne définit : l'en-tête est abîmé.");
  if (field.name.empty()) return Damaged("Le champ n° " + N(number) + " n'a pas de nom : l'en-tête est abîmé.");
  for (const char c : field.name) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x20 || byte == 0x7F)
      return Damaged("Le nom du champ n° " + N(number) + " n'est pas du texte (octet " + ByteText(byte) +
                     ") : l'en-tête est abîmé.");
  }
  return std::nullopt;
}

Error Unterminated() { return Damaged("La liste des champs ne se termine pas dans l'en-tête (octet 0x0D absent)."); }

// The header is long enough for one descriptor, or, where a table without
// fields is allowed, closes its list at once.
std::optional<Error> RoomForFields(const DescriptorShape& shape, std::span<const uint8_t> header, uint32_t headerLength,
                                   bool noFieldsAllowed) {
  const size_t first = shape.firstDescriptor;
  const bool endsAtOnce = noFieldsAllowed && headerLength > first &&
                          (header[first] == kHeaderTerminator ||
                           (header[first] == kLineFeedTerminator && first + 1 == headerLength));
  if (!endsAtOnce && headerLength < first + shape.descriptorSize)
    return Damaged("La longueur d'en-tête (" + Bytes(headerLength) + ") est trop petite pour contenir un seul champ.");
  return std::nullopt;
}

// The descriptors up to a 0x0D or the last whole one in the header; returns
// where reading stopped.
size_t ReadDescriptors(const DescriptorShape& shape, std::span<const uint8_t> header, uint32_t headerLength,
                       std::vector<FieldInfo>& fields) {
  size_t at = shape.firstDescriptor;
  while (at + shape.descriptorSize <= headerLength && header[at] != kHeaderTerminator) {
    const auto name = header.subspan(at, shape.nameSize);
    const auto nameEnd = std::ranges::find(name, uint8_t{0});
    FieldInfo field;
    field.name.assign(name.begin(), nameEnd);
    field.type = static_cast<char>(header[at + shape.typeOffset]);
    field.width = header[at + shape.lengthOffset];
    field.decimals = header[at + shape.decimalsOffset];
    fields.push_back(std::move(field));
    at += shape.descriptorSize;
  }
  return at;
}

// How the list that stopped at `at` is closed, or that it is not.
std::optional<Error> CloseList(std::span<const uint8_t> header, uint32_t headerLength, size_t at, FieldList& list) {
  if (at < headerLength && header[at] == kHeaderTerminator) {
    list.end = ListEnd::CarriageReturn;
    list.listEnd = at + 1;
  } else if (at + 1 == headerLength) {
    list.end = ListEnd::LastByte;
    list.listEnd = headerLength;
  } else if (at == headerLength) {
    list.end = ListEnd::HeaderEnd;
    list.listEnd = headerLength;
  } else {
    return Unterminated();
  }
  return std::nullopt;
}

// A table of flags only has nothing but its closing byte to show that it is
// one: 0x0D, or the 0x0A some writers put in its place.
std::optional<Error> NoFieldsClosed(const FieldList& list, std::span<const uint8_t> header, size_t at,
                                    bool noFieldsAllowed) {
  if (!list.fields.empty()) return std::nullopt;
  const bool closed = list.end == ListEnd::CarriageReturn ||
                      (list.end == ListEnd::LastByte && header[at] == kLineFeedTerminator);
  if (!noFieldsAllowed || !closed) return Damaged("La table ne déclare aucun champ.");
  return std::nullopt;
}

std::optional<Error> FirstInsaneDescriptor(const std::vector<FieldInfo>& fields) {
  for (size_t i = 0; i < fields.size(); ++i)
    if (auto insane = InsaneDescriptor(fields[i], i + 1)) return insane;
  return std::nullopt;
}

// The widths checked against the record length; sets list.exactWidths and
// says whether character fields keep the high byte of their width in the
// decimals byte.
Result<bool> CheckWidths(FieldList& list, uint32_t recordLength) {
  uint64_t plainSum = 0;
  uint64_t wideSum = 0;
  for (const FieldInfo& field : list.fields) {
    plainSum += field.width;
    wideSum += field.type == 'C' ? field.width + 256u * field.decimals : field.width;
  }
  // A character field wider than 255 keeps the high byte of its width in
  // the decimals byte; that reading is taken only when it alone makes the
  // record length add up.
  const bool wide = 1 + plainSum != recordLength && 1 + wideSum == recordLength;
  if (!wide && 1 + plainSum > recordLength)
    return std::unexpected(Damaged("La longueur d'enregistrement (" + Bytes(recordLength) +
                                   ") est inférieure à 1 + la somme des largeurs des champs (" + Bytes(1 + plainSum) +
                                   ")."));
  list.exactWidths = wide || 1 + plainSum == recordLength;
  // Any other closing than 0x0D could be any byte of a damaged header; it
  // is believed only where the widths account for every byte of a record.
  if (list.end != ListEnd::CarriageReturn && !list.exactWidths) return std::unexpected(Unterminated());
  // So is a width of 0: in a record longer than its fields, it may be a
  // width byte lost, and the fields after it would be looked for too early.
  for (size_t i = 0; i < list.fields.size(); ++i) {
    const FieldInfo& field = list.fields[i];
    if (field.width == 0 && !list.exactWidths)
      return std::unexpected(Damaged("Le champ n° " + N(i + 1) + " (« " + DecodeName(field.name, kUtf8CodePage) +
                                     " ») a une largeur nulle, et les largeurs des champs ne remplissent pas "
                                     "l'enregistrement : la place des champs suivants est incertaine."));
  }
  return wide;
}

// Each field's width made whole and its offset in the record set.
void PlaceFields(std::vector<FieldInfo>& fields, bool wide) {
  uint32_t offset = 1;  // the deletion flag comes first
  for (FieldInfo& field : fields) {
    if (wide && field.type == 'C') {
      field.width += 256u * field.decimals;
      field.decimals = 0;
    }
    field.offset = offset;
    offset += field.width;
  }
}

// The fields of the header read with one descriptor shape, their widths
// checked against the record length. A header without fields is taken only
// with the shape the version byte points to: read with the other shape, a
// lone terminator would be chance.
Result<FieldList> ReadFields(const DescriptorShape& shape, std::span<const uint8_t> header, uint32_t headerLength,
                             uint32_t recordLength, bool noFieldsAllowed) {
  if (auto error = RoomForFields(shape, header, headerLength, noFieldsAllowed))
    return std::unexpected(std::move(*error));
  FieldList list;
  const size_t at = ReadDescriptors(shape, header, headerLength, list.fields);
  if (auto error = CloseList(header, headerLength, at, list)) return std::unexpected(std::move(*error));
  if (auto error = NoFieldsClosed(list, header, at, noFieldsAllowed)) return std::unexpected(std::move(*error));
  if (auto error = FirstInsaneDescriptor(list.fields)) return std::unexpected(std::move(*error));
  const Result<bool> wide = CheckWidths(list, recordLength);
  if (!wide) return std::unexpected(wide.error());
  PlaceFields(list.fields, *wide);
  return list;
}

bool RecordFlag(uint8_t byte) {
  return byte == static_cast<uint8_t>(kLiveFlag) || byte == static_cast<uint8_t>(kDeletedFlag) ||
         byte == static_cast<uint8_t>(kNulFlag);
}

bool VisualFoxVersion(uint8_t version) { return version == 0x30 || version == 0x31 || version == 0x32; }

// What the fixed part of the header states, taken as it stands.
Layout FixedHeader(std::span<const uint8_t> header) {
  Layout layout;
  layout.version = header[kVersionOffset];
  layout.storedYear = header[kDateOffset];
  layout.recordCount = Le32(header, kRecordCountOffset);
  layout.headerLength = Le16(header, kHeaderLengthOffset);
  layout.recordLength = Le16(header, kRecordLengthOffset);
  layout.productionIndex = (header[kTableFlagsOffset] & kProductionIndexFlag) != 0;
  layout.foxFamily = FoxVersion(layout.version);
  layout.languageDriver = header[kLanguageDriverOffset];
  return layout;
}

// A structure that does not hold: damage in a table, or, with a version
// byte no writer uses, no table at all.
Result<Layout> Refuse(const Layout& layout, Error error) {
  if (!KnownVersion(layout.version))
    return Fail(ErrorKind::NotATable, "Ce fichier n'est pas une table dBASE : " + AfterColon(error.message));
  return std::unexpected(std::move(error));
}

// The header lies whole in the file and in the bytes read, and records have
// a length.
std::optional<Error> CheckLengths(const Layout& layout, std::span<const uint8_t> header, uint64_t fileSize) {
  if (fileSize < layout.headerLength || header.size() < layout.headerLength)
    return Damaged("Le fichier (" + Bytes(fileSize) + ") est plus court que son en-tête (" +
                   Bytes(layout.headerLength) + ").");
  if (layout.recordLength == 0) return Damaged("La longueur d'enregistrement vaut 0.");
  return std::nullopt;
}

// The fields read with the descriptor shape the version byte points to, or
// else with the other; sets the layout's fields and exactHeader and returns
// how the list ends. The error is the first shape's.
Result<ListEnd> ReadFieldList(Layout& layout, std::span<const uint8_t> header) {
  const DescriptorShape* shapes[] = {&kClassicShape, &kDbase7Shape};
  if (LooksLikeDbase7(layout.version)) std::swap(shapes[0], shapes[1]);
  const size_t backlink = VisualFoxVersion(layout.version) ? kFoxBacklinkSize : 0;
  std::optional<Error> firstError;
  for (const DescriptorShape* shape : shapes) {
    auto list = ReadFields(*shape, header, layout.headerLength, layout.recordLength, shape == shapes[0]);
    const bool exact = list && list->exactWidths &&
                       (list->end != ListEnd::CarriageReturn || list->listEnd + backlink == layout.headerLength);
    // A table without fields (a shapefile's attributes when its features
    // have none) holds nothing but a header and the deletion flags. Its only
    // evidence of being a table is that exact shape and the version byte; a
    // terminator early in a longer header is damage.
    if (list && list->fields.empty() && (!exact || !KnownVersion(layout.version)))
      list = std::unexpected(Damaged("La table ne déclare aucun champ."));
    if (list) {
      layout.fields = std::move(list->fields);
      layout.exactHeader = exact;
      return list->end;
    }
    if (!firstError) firstError = list.error();
  }
  return std::unexpected(std::move(*firstError));
}

// The file holds the records the header announces, and where the list of
// fields is not closed by 0x0D, the first of them begins where the header
// ends.
std::optional<Error> CheckRecords(const Layout& layout, std::span<const uint8_t> header, uint64_t fileSize,
                                  ListEnd listEnd) {
  const uint64_t records = static_cast<uint64_t>(layout.recordCount);
  const uint64_t wholeRecords = (fileSize - layout.headerLength) / layout.recordLength;
  if (wholeRecords < records)
    return Damaged("L'en-tête annonce " + N(records) + " enregistrements, mais le fichier en contient " +
                   N(wholeRecords) + " entiers.");
  // Without a 0x0D, only the bytes around say that the list of fields ends
  // where the header does: the first record must begin there, with a
  // deletion flag, or the records lie elsewhere.
  if (listEnd != ListEnd::CarriageReturn && records > 0 && header.size() > layout.headerLength &&
      !RecordFlag(header[layout.headerLength]))
    return Damaged(
        "La liste des champs n'est pas close par l'octet 0x0D, et le premier enregistrement ne "
        "commence pas par une marque d'effacement (octet " +
        ByteText(header[layout.headerLength]) + ") : la place des enregistrements est incertaine.");
  return std::nullopt;
}

}  // namespace

uint32_t HeaderLengthOf(std::span<const uint8_t, kHeaderSize> fixedHeader) {
  return Le16(fixedHeader, kHeaderLengthOffset);
}

Result<Layout> DecodeLayout(std::span<const uint8_t> header, uint64_t fileSize) {
  if (fileSize < kHeaderSize || header.size() < kHeaderSize)
    return Fail(ErrorKind::NotATable, "Le fichier est trop petit pour être une table dBASE (" + Bytes(fileSize) + ").");
  Layout layout = FixedHeader(header);
  if (auto error = CheckLengths(layout, header, fileSize)) return Refuse(layout, std::move(*error));
  const Result<ListEnd> listEnd = ReadFieldList(layout, header);
  if (!listEnd) return Refuse(layout, listEnd.error());
  if (auto error = CheckRecords(layout, header, fileSize, *listEnd)) return Refuse(layout, std::move(*error));
  // Only dBASE IV and its successors give byte 15 the meaning "encrypted";
  // the FoxPro family leaves whatever its writer put there.
  if (header[kEncryptionOffset] != 0 && !layout.foxFamily)
    return Fail(ErrorKind::Encrypted, "La table est chiffrée : ses enregistrements ne peuvent pas être lus.");
  return layout;
}

uint64_t RecordsEnd(const Layout& layout) {
  return layout.headerLength + static_cast<uint64_t>(layout.recordCount) * layout.recordLength;
}

Result<void> CheckBytesAfterRecords(const Layout& layout, uint64_t fileSize, std::optional<uint8_t> byteAfterRecords) {
  const uint64_t end = RecordsEnd(layout);
  const bool looksLikeARecord = byteAfterRecords && (*byteAfterRecords == static_cast<uint8_t>(kLiveFlag) ||
                                                     *byteAfterRecords == static_cast<uint8_t>(kDeletedFlag));
  if (fileSize < end + layout.recordLength || !looksLikeARecord) return {};
  const uint64_t records = static_cast<uint64_t>(layout.recordCount);
  const uint64_t wholeRecords = (fileSize - layout.headerLength) / layout.recordLength;
  return std::unexpected(Damaged(
      "L'en-tête annonce " + N(records) + " enregistrements, mais le fichier en contient " + N(wholeRecords) +
      " entiers, sans marque de fin (octet 0x1A) après le dernier annoncé : ceux qui le suivent seraient laissés "
      "tels quels sans que rien ne le dise."));
}

bool NulFlagMarksLiveRecords(const Layout& layout, uint64_t fileSize, std::optional<uint8_t> lastByte) {
  if (!layout.exactHeader) return false;
  const uint64_t records = layout.headerLength + static_cast<uint64_t>(layout.recordCount) * layout.recordLength;
  if (fileSize == records) return true;
  return fileSize == records + 1 && lastByte == kEndOfFileMarker;
}

std::array<uint8_t, kDateSize> LastUpdateBytes(int year, int month, int day, const Layout& layout) {
  // FoxPro writes the year modulo 100; a table that already holds such a
  // year keeps that convention, every other table gets year - 1900.
  const int yearByte = layout.foxFamily && layout.storedYear < 100 ? year % 100 : year - 1900;
  return {static_cast<uint8_t>(std::clamp(yearByte, 0, 255)), static_cast<uint8_t>(month), static_cast<uint8_t>(day)};
}

}  // namespace dbf
