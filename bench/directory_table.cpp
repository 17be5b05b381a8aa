/*
 * Fills a DBF table with records from a fixed-seed generator. Each record takes one draw, whose
 * bits pick every value, so it depends only on its position. An existing file is judged by size
 * alone, its contents unread.
 */
#include "bench/directory_table.h"

#include <cstdio>
#include <string>

#include "tools/dbf_writer.h"

bool MakeDirectoryTable(const std::filesystem::path& path, uint32_t records) {
  dbf_writer::TableDesign design;
  design.fields = {{"NOM", 'C', 25}, {"PRENOM", 'C', 20}, {"TEL", 'C', 10}, {"VILLE", 'C', 30}, {"CP", 'N', 5}};
  const char* noms[] = {"MARTIN", "BERNARD", "DUBOIS", "THOMAS", "ROBERT", "RICHARD", "PETIT", "DURAND"};
  const char* prenoms[] = {"Jean", "Marie", "Pierre", "Sophie", "Michel", "Nathalie", "Alain"};
  const char* villes[] = {"PARIS", "LYON", "MARSEILLE", "TOULOUSE", "NANTES", "LILLE", "BORDEAUX", "NICE"};
  // A record is 91 bytes, the deletion flag and 90 of fields; the final 1 is the end-of-file byte.
  const uintmax_t size = dbf_writer::HeaderLength(design) + uintmax_t{records} * dbf_writer::RecordLength(design) + 1;
  std::error_code error;
  // On error file_size returns the largest uintmax_t, which matches no real size, so a missing
  // file gets written.
  if (std::filesystem::file_size(path, error) == size) return true;
  dbf_writer::StreamWriter writer(path, design, records);
  uint64_t seed = 88172645463325252ull;
  auto next = [&] {  // xorshift: the same table on every machine
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  dbf_writer::Record record;
  record.values.resize(5);
  for (uint32_t i = 0; i < records; ++i) {
    const uint64_t r = next();
    record.values[0] = noms[r % 8];
    record.values[1] = prenoms[(r >> 8) % 7];
    std::string tel = std::to_string(100000000 + (r >> 16) % 900000000);  // nine digits
    // An odd draw leads with 1 to 9, never 0, and either way TEL fills its ten characters.
    tel.insert(tel.begin(), (r >> 48) % 2 == 0 ? '0' : static_cast<char>('1' + (r >> 50) % 9));
    record.values[2] = tel;
    record.values[3] = villes[(r >> 56) % 8];
    record.values[4] = std::to_string(10000 + (r >> 20) % 85000);
    record.deleted = (r >> 40) % 20 == 0;
    writer.Add(record);
  }
  if (!writer.Finish()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}
