#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A small dBASE table writer for test fixtures, benchmarks and the sample
// table, apart from the engine but for the layout's names. It writes what it is told, byte for byte, so that tests
// can also build tables that a reader must refuse.
namespace dbf_writer {

// The header and descriptor layout to write.
enum class Variant {
  DBase3,        // 32-byte header and descriptors (dBASE III/IV/5, FoxBASE, FoxPro 2.x)
  VisualFoxPro,  // as DBase3, plus the 263-byte backlink after the terminator
  DBase7,        // 68-byte header, 48-byte descriptors
};

struct Field {
  std::string name;
  char type = 'C';
  uint32_t width = 1;  // a C field wider than 255 keeps its high byte in the decimals byte
  uint8_t decimals = 0;
};

struct Record {
  std::vector<std::string> values;  // one per field; missing ones are blank
  bool deleted = false;
};

// Two bytes the engine does not read, which the writer can set; the rest of
// the layout is named in dbf/layout.h.
inline constexpr size_t kTransactionAt = 14;  // dBASE IV: a transaction left open
inline constexpr size_t kFieldOffsetAt = 12;  // in a 32-byte descriptor, Visual FoxPro: the field's place, 32 bits

// What a header may say that its table does not hold, for tables a reader
// must refuse; unset, the header says what the table holds.
struct Announced {
  std::optional<uint32_t> recordCount;
  std::optional<uint16_t> headerLength;
  std::optional<uint16_t> recordLength;
};

struct TableDesign {
  Variant variant = Variant::DBase3;
  uint8_t version = 0x03;
  std::vector<Field> fields;
  std::array<uint8_t, 3> date = {95, 7, 26};  // year byte, month, day
  uint8_t tableFlags = 0;                     // byte 28: 0x01 = production index
  uint8_t transaction = 0;                    // byte 14: a transaction left open
  uint8_t encrypted = 0;                      // byte 15
  bool endOfFileMarker = true;                // a 0x1A after the last record
  uint32_t paddingAfterTerminator = 0;        // bytes (NUL) between the header's end and record 1
  uint32_t extraRecordBytes = 0;              // blanks after a record's last field
  Announced announced;
};

// Where the records start and how long each is, as the table holds them
// (what the header announces may differ).
uint32_t HeaderLength(const TableDesign& design);
uint32_t RecordLength(const TableDesign& design);
// Where field `field` starts in a record (the deletion flag is byte 0).
uint32_t FieldOffset(const TableDesign& design, size_t field);
// Where field `field`'s descriptor starts in the header.
size_t DescriptorAt(const TableDesign& design, size_t field);

// Little-endian integers written into `out` at `at`, which must have room.
void PutLe16(std::string& out, size_t at, uint32_t value);
void PutLe32(std::string& out, size_t at, uint32_t value);

std::string EncodeHeader(const TableDesign& design, uint32_t recordCount);

// One record: numbers (N, F) right-aligned, everything else left-aligned,
// blank-filled and cut to the width; a value exactly as wide as its field is
// copied as it is, NUL bytes included.
std::string EncodeRecord(const TableDesign& design, const Record& record);
// Appends to `out` without allocating once `out` has room.
void AppendRecord(const TableDesign& design, const Record& record, std::string& out);

std::string EncodeTable(const TableDesign& design, const std::vector<Record>& records);

// Writes `bytes` as the whole file; false when the system refuses.
bool WriteFile(const std::filesystem::path& path, std::string_view bytes);

// Writes a large table record by record, without holding it in memory.
class StreamWriter {
 public:
  StreamWriter(const std::filesystem::path& path, TableDesign design, uint32_t recordCount);
  StreamWriter(const StreamWriter&) = delete;
  StreamWriter& operator=(const StreamWriter&) = delete;
  ~StreamWriter();

  bool Ok() const { return file_ != nullptr && ok_; }
  void Add(const Record& record);
  // Writes the end marker and closes; false when anything failed or fewer
  // records than announced were added.
  bool Finish();

 private:
  TableDesign design_;
  uint32_t expected_;
  uint32_t added_ = 0;
  std::FILE* file_ = nullptr;
  bool ok_ = true;
  std::string buffer_;
};

}  // namespace dbf_writer
