#include "tools/trust_corpus.h"

#include <functional>

#include "dbf/layout.h"
#include "dbf/table.h"

namespace trust {
namespace {

using dbf_writer::PutLe16;
using dbf_writer::PutLe32;
using dbf_writer::Record;
using dbf_writer::TableDesign;

}  // namespace

dbf_writer::TableDesign Design(std::vector<dbf_writer::Field> fields) {
  dbf_writer::TableDesign design;
  design.fields = std::move(fields);
  design.date = kCorpusDate;
  return design;
}

BuiltTable BuildTable(const dbf_writer::TableDesign& design, const std::vector<Record>& records) {
  BuiltTable built;
  built.bytes = dbf_writer::EncodeTable(design, records);
  built.headerLength = dbf_writer::HeaderLength(design);
  built.recordLength = dbf_writer::RecordLength(design);
  for (size_t f = 0; f < design.fields.size(); ++f) built.fieldOffsets.push_back(dbf_writer::FieldOffset(design, f));
  return built;
}

dbf_writer::TableDesign SampleDesign() { return Design({{"NOM", 'C', 12}, {"TEL", 'C', 10}, {"CP", 'N', 5}}); }

std::vector<Record> SampleRecords() {
  return {
      {{"DUPONT", "0145678901", "75001"}},
      {{"MARTIN", "0612345678", "69001"}, true},
      {{"DURAND", "1234567890", "13001"}},
      {{"PETIT", "0298765432", "29200"}},
  };
}

BuiltTable SampleTable() { return BuildTable(SampleDesign(), SampleRecords()); }

BuiltTable DirectoryTable(int64_t records) {
  // The header from the writer, the records written straight into the
  // bytes: tables of 200,000 records are made in every test process.
  const dbf_writer::TableDesign design = Design(
      {{"NOM", 'C', 25}, {"PRENOM", 'C', 20}, {"TEL", 'C', 10}, {"VILLE", 'C', 30}, {"CP", 'N', 5}});
  BuiltTable built = BuildTable(design, {});
  built.bytes = dbf_writer::EncodeHeader(design, static_cast<uint32_t>(records));
  std::string& bytes = built.bytes;
  const size_t first = bytes.size();
  bytes.resize(first + static_cast<size_t>(records) * built.recordLength, ' ');
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
  };
  auto put = [&bytes](size_t at, const std::string& text) { bytes.replace(at, text.size(), text); };
  for (int64_t r = 0; r < records; ++r) {
    const size_t at = first + static_cast<size_t>(r) * built.recordLength;
    const uint32_t draw = next();
    const std::string digits = std::to_string(100000000 + draw % 900000000);
    if (r % 50 == 7) bytes[at] = '*';
    put(at + built.fieldOffsets[0], "NOM" + std::to_string(r));
    put(at + built.fieldOffsets[1], "PRENOM");
    bytes[at + built.fieldOffsets[2]] = (draw & 1) ? '0' : static_cast<char>('1' + draw % 9);
    put(at + built.fieldOffsets[2] + 1, digits);
    put(at + built.fieldOffsets[3], "VILLE");
    put(at + built.fieldOffsets[4], std::to_string(10000 + r % 90000));
  }
  bytes += '\x1A';
  return built;
}

namespace {

struct Builder {
  BuiltTable base = SampleTable();

  // A damage that replaces the sample by the sample as the writer makes it
  // once `change` is made to its design.
  static std::function<void(std::string&)> Written(const std::function<void(TableDesign&)>& change) {
    TableDesign design = SampleDesign();
    change(design);
    const std::string bytes = dbf_writer::EncodeTable(design, SampleRecords());
    return [bytes](std::string& t) { t = bytes; };
  }

  DamagedCase WalkRefused(std::string name, const std::function<void(std::string&)>& damage,
                          std::vector<std::string> messageHas) const {
    DamagedCase out = Refused(std::move(name), damage, dbf::ErrorKind::Damaged, std::move(messageHas));
    out.expect = Expect::WalkRefused;
    return out;
  }

  DamagedCase Refused(std::string name, const std::function<void(std::string&)>& damage,
                      std::optional<dbf::ErrorKind> kind = dbf::ErrorKind::Damaged,
                      std::vector<std::string> messageHas = {}) const {
    DamagedCase out;
    out.name = std::move(name);
    out.bytes = base.bytes;
    damage(out.bytes);
    out.expect = Expect::Refused;
    out.kind = kind;
    out.messageHas = std::move(messageHas);
    return out;
  }

  DamagedCase HandledDamage(std::string name, const std::function<void(std::string&)>& damage) const {
    BuiltTable table = base;
    damage(table.bytes);
    return HandledCase(std::move(name), table, kSampleTelField, 4);
  }

  static DamagedCase HandledDesign(std::string name, const TableDesign& design) {
    const std::vector<Record> records = SampleRecords();
    return HandledCase(std::move(name), BuildTable(design, records), kSampleTelField,
                       static_cast<int64_t>(records.size()));
  }

  uint32_t RecordAt(size_t record) const {
    return base.headerLength + static_cast<uint32_t>(record) * base.recordLength;
  }
  std::string Truncated(size_t size) const { return base.bytes.substr(0, size); }
};

}  // namespace

DamagedCase HandledCase(std::string name, const BuiltTable& table, size_t telField, int64_t records) {
  DamagedCase out;
  out.name = std::move(name);
  out.bytes = table.bytes;
  out.expect = Expect::Handled;
  out.headerLength = table.headerLength;
  out.recordLength = table.recordLength;
  out.telOffset = table.fieldOffsets[telField];
  out.records = records;
  return out;
}

std::vector<DamagedCase> DamagedCases() {
  const Builder b;
  const TableDesign sample = SampleDesign();
  auto descriptor = [&sample](size_t field) { return dbf_writer::DescriptorAt(sample, field); };
  const size_t tel = descriptor(kSampleTelField);
  const uint32_t last = b.RecordAt(3);
  using dbf::ErrorKind;
  std::vector<DamagedCase> cases;
  auto add = [&cases](DamagedCase c) { cases.push_back(std::move(c)); };
  // The sample with a header that announces another header or record length.
  auto headerLength = [](uint32_t length) {
    return Builder::Written([length](TableDesign& d) { d.announced.headerLength = static_cast<uint16_t>(length); });
  };
  auto recordLength = [](uint32_t length) {
    return Builder::Written([length](TableDesign& d) { d.announced.recordLength = static_cast<uint16_t>(length); });
  };

  // The version byte: the layout is judged by structure, not by this byte.
  for (const uint8_t version : {0x00, 0x02, 0x30, 0x7F, 0xFF}) {
    add(b.HandledDamage("version byte " + std::to_string(version),
                        Builder::Written([version](TableDesign& d) { d.version = version; })));
  }

  // Foreign but sound: the other header shapes and versions.
  {
    TableDesign fox = SampleDesign();
    fox.variant = dbf_writer::Variant::VisualFoxPro;
    fox.version = 0x30;
    add(Builder::HandledDesign("a Visual FoxPro table", fox));
    TableDesign dbase7 = SampleDesign();
    dbase7.variant = dbf_writer::Variant::DBase7;
    dbase7.version = 0x04;
    add(Builder::HandledDesign("a dBASE 7 table", dbase7));
    TableDesign foxPro = SampleDesign();
    foxPro.version = 0xF5;
    add(Builder::HandledDesign("a FoxPro 2 table with memo", foxPro));
  }

  // The record count, against the four whole records the file holds.
  for (const uint32_t count : {0u, 3u, 5u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    add(b.Refused("record count " + std::to_string(count) + " for 4 records",
                  Builder::Written([count](TableDesign& d) { d.announced.recordCount = count; }), ErrorKind::Damaged,
                  {std::to_string(count), "4"}));
  }

  // The header length. From 64 on it holds whole descriptors, and the list
  // would end at the header's end without a 0x0D: believed only where the
  // widths fill the record, which those of the first one or two fields do
  // not.
  for (const uint32_t length : {0u, 1u, 31u, 32u, 33u, 64u, 65u, 97u}) {
    add(b.Refused("header length " + std::to_string(length) + " (too small for the fields)", headerLength(length),
                  ErrorKind::Damaged, {length < 64 ? "longueur d'en-tête" : "0x0D"}));
  }
  // The last descriptor then ends the header, and the first record would
  // start on the 0x0D: no deletion flag where it must begin.
  add(b.Refused("header length one short: records start on the terminator", headerLength(b.base.headerLength - 1),
                ErrorKind::Damaged, {"0x0D", "incertaine"}));
  // The file still holds four whole records after a header one byte longer:
  // record 1 now starts on its first name, which is no deletion flag.
  add(b.WalkRefused("header length one long: records shifted by a byte", headerLength(b.base.headerLength + 1),
                    {"1", "0x44"}));
  add(b.Refused("header length past the end of the file", headerLength(0xFFFF), ErrorKind::Damaged, {"242", "65535"}));
  add(b.Refused("header length equal to the file size", headerLength(static_cast<uint32_t>(b.base.bytes.size())),
                ErrorKind::Damaged, {"4", "0"}));
  {
    TableDesign padded = SampleDesign();
    padded.paddingAfterTerminator = 7;
    add(Builder::HandledDesign("bytes between the terminator and record 1", padded));
  }

  // The record length.
  for (const uint32_t length : {0u, 1u, 27u}) {
    add(b.Refused("record length " + std::to_string(length) + " (smaller than the fields)", recordLength(length),
                  ErrorKind::Damaged, {"longueur d'enregistrement"}));
  }
  for (const uint32_t length : {29u, 56u, 0xFFFFu}) {
    add(b.Refused("record length " + std::to_string(length) + " (the file no longer holds 4 records)",
                  recordLength(length), ErrorKind::Damaged, {"annonce 4"}));
  }
  {
    TableDesign wide = SampleDesign();
    wide.extraRecordBytes = 3;
    add(Builder::HandledDesign("record length larger than the fields", wide));
  }

  // The field descriptors.
  add(b.Refused("TEL width 255, record length unchanged",
                [&](std::string& t) { t[tel + dbf::kFieldLengthOffset] = static_cast<char>(255); }, ErrorKind::Damaged,
                {"largeurs", "28", "273"}));
  add(b.Refused("NOM width 200, record length unchanged",
                [&](std::string& t) { t[descriptor(0) + dbf::kFieldLengthOffset] = static_cast<char>(200); },
                ErrorKind::Damaged, {"largeurs", "28", "216"}));
  {
    TableDesign wide = SampleDesign();
    wide.fields[kSampleTelField].width = 255;
    add(Builder::HandledDesign("TEL width 255, consistent", wide));
  }
  {
    TableDesign longField = SampleDesign();
    longField.fields[kSampleTelField].width = 300;  // the FoxPro long character field
    add(Builder::HandledDesign("TEL 300 bytes through its decimals byte", longField));
  }
  add(b.HandledDamage("C field with a decimals byte the record length does not take",
                      Builder::Written([](TableDesign& d) { d.fields[kSampleTelField].decimals = 1; })));
  add(b.HandledDamage("stored field offsets are garbage", [&](std::string& t) {
    for (size_t f = 0; f < 3; ++f) PutLe32(t, descriptor(f) + dbf_writer::kFieldOffsetAt, 0xFFFFFFFFu);
  }));
  add(b.HandledDamage("field name of 11 bytes without a terminator",
                      [&](std::string& t) { t.replace(descriptor(0), dbf::kFieldNameSize, "NOMCOMPLETX"); }));
  // Whatever byte closes the field list, the header length, the widths that
  // fill the record and the four records the file holds place every record:
  // the records are found with certainty (shapelib and GDAL read such
  // tables; some writers close the list with 0x00 or 0x0A).
  add(b.HandledDamage("terminator missing, replaced by a blank",
                      [&](std::string& t) { t[b.base.headerLength - 1] = ' '; }));
  add(b.HandledDamage("terminator missing, replaced by a field name's first byte",
                      [&](std::string& t) { t[b.base.headerLength - 1] = 'X'; }));

  add(b.HandledDamage("0x00 closes the field list", [&](std::string& t) { t[b.base.headerLength - 1] = '\0'; }));
  {
    // No byte at all: the last descriptor ends the header.
    DamagedCase none = b.HandledDamage("no byte closes the field list", [&](std::string& t) {
      t.erase(b.base.headerLength - 1, 1);
      PutLe16(t, dbf::kHeaderLengthOffset, b.base.headerLength - 1);
    });
    none.headerLength = b.base.headerLength - 1;
    add(none);
  }
  {
    // A field of no bytes before TEL, where the widths fill the record.
    TableDesign empty = SampleDesign();
    empty.fields.insert(empty.fields.begin(), {"VIDE", 'C', 0});
    std::vector<Record> records = SampleRecords();
    for (Record& record : records) record.values.insert(record.values.begin(), "");
    add(HandledCase("a field of width 0 before TEL", BuildTable(empty, records), kSampleTelField + 1, 4));
  }
  // Every descriptor 16 bytes late: types of 0x00, names of the bytes before.
  add(b.Refused("the first 16 header bytes written twice", [](std::string& t) { t.insert(16, t.substr(0, 16)); },
                ErrorKind::Damaged, {"0x00", "abîmé"}));

  // Truncations: inside the fixed header, inside a descriptor, on the
  // terminator, inside the first and the last record.
  for (const size_t size :
       {size_t{1}, size_t{8}, size_t{31}, size_t{32}, size_t{40}, size_t{tel + 5}, size_t{b.base.headerLength - 1}}) {
    add(b.Refused(
        "cut at byte " + std::to_string(size) + ", inside the header",
        [&b, size](std::string& t) { t = b.Truncated(size); }, std::nullopt));
  }
  add(b.Refused("cut after the header: no record left", [&](std::string& t) { t = b.Truncated(b.base.headerLength); },
                ErrorKind::Damaged, {"4", "0"}));
  add(b.Refused("cut inside record 1", [&](std::string& t) { t = b.Truncated(b.RecordAt(0) + 5); }, ErrorKind::Damaged,
                {"4", "0"}));
  add(b.Refused("cut after record 1", [&](std::string& t) { t = b.Truncated(b.RecordAt(1)); }, ErrorKind::Damaged,
                {"4", "1"}));
  add(b.Refused("cut inside the last record", [&](std::string& t) { t = b.Truncated(last + 20); }, ErrorKind::Damaged,
                {"4", "3"}));
  {
    TableDesign noMarker = SampleDesign();
    noMarker.endOfFileMarker = false;
    add(Builder::HandledDesign("no end-of-file marker", noMarker));
  }
  // What follows the marker after the counted records is no record: an
  // older copy of one, as some writers leave, is left alone (dbfread,
  // shapelib and GDAL read the header's count too).
  add(b.HandledDamage("a whole extra record after the marker",
                      [&](std::string& t) { t += t.substr(b.RecordAt(0), b.base.recordLength); }));

  // Deletion flags: seen by the walk, which must refuse before its first
  // write even when the bad flag is in the last record.
  add(b.WalkRefused("deletion flag of record 1 is 'X'", [&](std::string& t) { t[b.RecordAt(0)] = 'X'; },
                    {"1", "0x58"}));
  // Some writers leave 0x00 on live records. Where the header pins the
  // records (descriptors end on its last byte, the widths fill the record,
  // at most the end marker after the last record) a 0x00 can only be a
  // flag; where the bytes leave room for a shift, it may be record data.
  add(b.HandledDamage("deletion flag of the last record is NUL", [&](std::string& t) { t[last] = '\0'; }));
  add(b.HandledDamage("every deletion flag is NUL, no end marker", [&](std::string& t) {
    for (size_t r = 0; r < 4; ++r) t[b.RecordAt(r)] = '\0';
    t.pop_back();
  }));
  {
    DamagedCase padded = b.WalkRefused("NUL flag after bytes between the terminator and record 1", [](std::string&) {},
                                       {"4", "0x00"});
    TableDesign design = SampleDesign();
    design.paddingAfterTerminator = 1;
    const BuiltTable built = BuildTable(design, SampleRecords());
    padded.bytes = built.bytes;
    padded.bytes[built.headerLength + 3 * built.recordLength] = '\0';
    add(padded);
  }
  add(b.WalkRefused("NUL flag with a stray byte after the end marker",
                    [&](std::string& t) {
                      t[last] = '\0';
                      t += ' ';
                    },
                    {"4", "0x00"}));
  add(b.WalkRefused("NUL flag and the last byte is no end marker",
                    [&](std::string& t) {
                      t[last] = '\0';
                      t.back() = ' ';
                    },
                    {"4", "0x00"}));
  add(b.WalkRefused("deletion flag of record 3 is 0x1A", [&](std::string& t) { t[b.RecordAt(2)] = '\x1A'; },
                    {"3", "0x1A"}));

  {
    // Past the first block, after records the run would change: the walk
    // must see the bad flag before it writes the first block back.
    constexpr int64_t kRecords = 30000;
    DamagedCase far = b.WalkRefused("deletion flag of the last of 30000 records is '#'", [](std::string&) {},
                                    {"30000", "0x23"});
    const BuiltTable big = DirectoryTable(kRecords);
    far.bytes = big.bytes;
    far.bytes[big.headerLength + static_cast<size_t>(kRecords - 1) * big.recordLength] = '#';
    add(far);
  }
  {
    // A large table, the bad flag on the first record of the walk's last
    // block: every block before it holds records the run would change, and
    // the pass over the flags is shared among threads.
    constexpr int64_t kRecords = 200000;
    const BuiltTable big = DirectoryTable(kRecords);
    const auto perBlock = static_cast<int64_t>(dbf::kDefaultBlockBytes / big.recordLength);
    const int64_t bad = (kRecords - 1) / perBlock * perBlock;
    DamagedCase lastBlock = b.WalkRefused(
        "deletion flag of the first record of the last block of 200000 records is '#'", [](std::string&) {},
        {std::to_string(bad + 1), "0x23"});
    lastBlock.bytes = big.bytes;
    lastBlock.bytes[big.headerLength + static_cast<size_t>(bad) * big.recordLength] = '#';
    add(lastBlock);
  }

  // Header flags.
  add(b.Refused("encrypted flag set", Builder::Written([](TableDesign& d) { d.encrypted = 1; }), ErrorKind::Encrypted,
                {"chiffrée"}));
  add(b.HandledDamage("transaction flag set", Builder::Written([](TableDesign& d) { d.transaction = 1; })));

  // Foreign files.
  add(b.Refused(
      "zero-length file", [](std::string& t) { t.clear(); }, std::nullopt));
  add(b.Refused(
      "a text file named .dbf",
      [](std::string& t) { t = "NOM;TEL;CP\nDUPONT;0145678901;75001\nMARTIN;0612345678;69001\n"; }, std::nullopt));
  add(b.Refused(
      "32 zero bytes", [](std::string& t) { t.assign(32, '\0'); }, std::nullopt));
  add(b.Refused(
      "a header that ends at its own terminator",
      [](std::string& t) {
        t.assign(33, '\0');
        t[32] = 0x0D;
        PutLe16(t, dbf::kHeaderLengthOffset, 33);
      },
      std::nullopt));
  return cases;
}

}  // namespace trust
