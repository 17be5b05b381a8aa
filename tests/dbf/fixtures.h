#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/dbf_writer.h"

namespace dbf_test {

// The directory table of the program's users: NOM C25, PRENOM C20, TEL C10,
// VILLE C30, CP N5, dBASE III.
inline dbf_writer::TableDesign DirectoryDesign() {
  dbf_writer::TableDesign design;
  design.fields = {{"NOM", 'C', 25}, {"PRENOM", 'C', 20}, {"TEL", 'C', 10}, {"VILLE", 'C', 30}, {"CP", 'N', 5}};
  return design;
}

inline dbf_writer::Record Person(std::string nom, std::string tel, bool deleted = false) {
  return {{std::move(nom), "Jean", std::move(tel), "PARIS", "75011"}, deleted};
}

inline std::filesystem::path WriteTable(const std::filesystem::path& path, const dbf_writer::TableDesign& design,
                                        const std::vector<dbf_writer::Record>& records) {
  dbf_writer::WriteFile(path, dbf_writer::EncodeTable(design, records));
  return path;
}

// A table of `count` records whose TEL alternates between "0145..." and
// "4523...", every tenth record deleted.
inline std::vector<dbf_writer::Record> ManyPeople(int count) {
  std::vector<dbf_writer::Record> records;
  for (int i = 0; i < count; ++i)
    records.push_back(Person("NOM" + std::to_string(i), i % 2 == 0 ? "0145678912" : "4523678912", i % 10 == 3));
  return records;
}

// A table whose TEL numbers all differ and leave room after them (NOM C12,
// TEL C16), every third beginning with 4, the others with 0: a run that
// lengthens their prefix ("0" -> "33") journals each record's own bytes,
// some twenty-five bytes an entry, so that a few thousand records give a
// journal larger than its scan reads at once, of several change blocks.
inline dbf_writer::TableDesign DistinctNumbersDesign() {
  dbf_writer::TableDesign design;
  design.fields = {{"NOM", 'C', 12}, {"TEL", 'C', 16}};
  return design;
}

inline std::vector<dbf_writer::Record> DistinctNumbers(int count) {
  std::vector<dbf_writer::Record> records;
  for (int i = 0; i < count; ++i)
    records.push_back({{"N" + std::to_string(i), (i % 3 == 2 ? "4" : "0") + std::to_string(100000000 + i * 7919)}});
  return records;
}

}  // namespace dbf_test
