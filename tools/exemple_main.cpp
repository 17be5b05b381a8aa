// korvane-exemple FILE.DBF: writes a small French telephone directory, the
// table that `make run` opens so that a newcomer sees something at once.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "tools/dbf_writer.h"

namespace {

// One row of the directory. The texts are UTF-8 as typed in the source, but main converts only
// `prenom` and `ville`, so the other three must stay plain ASCII. A row that leaves out `deleted`
// is a live record.
struct Entry {
  const char* nom;
  const char* prenom;
  const char* tel;
  const char* ville;
  const char* cp;
  bool deleted = false;
};

// Numbers of ten digits begin with 0; the eight-digit ones are older
// numbers, written before the region digit was added.
const Entry kEntries[] = {
    {"MARTIN", "Jean", "0145678912", "PARIS", "75011"},
    {"BERNARD", "Marie", "0478123456", "LYON", "69003"},
    {"DUBOIS", "Pierre", "0491234567", "MARSEILLE", "13008"},
    {"THOMAS", "Sophie", "45236789", "PARIS", "75015"},
    {"ROBERT", "Michel", "0561987654", "TOULOUSE", "31000"},
    {"RICHARD", "Catherine", "0388456712", "STRASBOURG", "67000"},
    {"PETIT", "Nathalie", "0240567890", "NANTES", "44000"},
    {"DURAND", "Philippe", "78451236", "LYON", "69006"},
    {"LEROY", "Isabelle", "0320789456", "LILLE", "59000"},
    {"MOREAU", "Alain", "0556321478", "BORDEAUX", "33000", true},
    {"SIMON", "Christine", "0467852369", "MONTPELLIER", "34000"},
    {"LAURENT", "Patrick", "0299874563", "RENNES", "35000"},
    {"LEFEBVRE", "Sylvie", "91452378", "MARSEILLE", "13001"},
    {"MICHEL", "Daniel", "0493125478", "NICE", "06000"},
    {"GARCIA", "Françoise", "0380456123", "DIJON", "21000"},
    {"DAVID", "Bernard", "0235987412", "ROUEN", "76000"},
    {"BERTRAND", "Monique", "0326451279", "REIMS", "51100"},
    {"ROUX", "Jacques", "0476325814", "GRENOBLE", "38000"},
    {"VINCENT", "Martine", "47859632", "PARIS", "75008"},
    {"FOURNIER", "Éric", "0473258741", "CLERMONT-FERRAND", "63000"},
    {"MOREL", "Valérie", "0247852136", "TOURS", "37000"},
    {"GIRARD", "Nicolas", "0383214569", "NANCY", "54000"},
    {"ANDRE", "Hélène", "0241567823", "ANGERS", "49000"},
    {"LEFEVRE", "Christophe", "0387456321", "METZ", "57000", true},
    {"MERCIER", "Sandrine", "56987412", "BORDEAUX", "33800"},
    {"DUPONT", "Laurent", "0298456712", "BREST", "29200"},
    {"LAMBERT", "Anne", "0381452367", "BESANÇON", "25000"},
    {"BONNET", "Frédéric", "0549874123", "POITIERS", "86000"},
    {"FRANCOIS", "Julie", "0555321469", "LIMOGES", "87000"},
    {"MARTINEZ", "Stéphane", "0468325417", "PERPIGNAN", "66000"},
    {"LEGRAND", "Céline", "0231456987", "CAEN", "14000"},
    {"GARNIER", "Olivier", "0477452136", "SAINT-ETIENNE", "42000"},
    {"FAURE", "Brigitte", "61254789", "TOULOUSE", "31400"},
    {"ROUSSEAU", "Thierry", "0466874512", "NIMES", "30000"},
    {"BLANC", "Dominique", "0442963258", "AIX-EN-PROVENCE", "13100"},
    {"GUERIN", "Chantal", "0490874125", "AVIGNON", "84000"},
    {"MULLER", "Gérard", "0389654712", "MULHOUSE", "68100"},
    {"HENRY", "Aurélie", "0243258741", "LE MANS", "72000"},
    {"ROUSSEL", "Pascal", "0322987456", "AMIENS", "80000"},
    {"NICOLAS", "Émilie", "0494125874", "TOULON", "83000"},
};

// The accented letters of the names as code page 1252 stores them, the code
// page of the tables the program was made for.
std::string ToCp1252(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    // Compared as unsigned: where char is signed, the byte 0xC3 would be negative and would not
    // equal the constant below.
    const auto c = static_cast<unsigned char>(utf8[i]);
    // UTF-8 writes U+00C0 to U+00FF as 0xC3 and a byte from 0x80 to 0xBF. Code page 1252 gives
    // these letters the single byte of their code point, which is that second byte plus 0x40: É is
    // C3 89 and becomes C9, ç is C3 A7 and becomes E7. The bound keeps a 0xC3 at the very end from
    // reading past the string.
    if (c == 0xC3 && i + 1 < utf8.size()) {
      out.push_back(static_cast<char>(static_cast<unsigned char>(utf8[++i]) + 0x40));
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage : korvane-exemple FICHIER.DBF\n");
    return 2;
  }
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);

  dbf_writer::TableDesign design;
  design.version = 0x03;
  // tm_year already counts from 1900, as the year byte does (95 is 1995), while tm_mon counts from
  // 0 and needs the 1. The casts are required because braces refuse a narrowing from int.
  design.date = {static_cast<uint8_t>(today.tm_year), static_cast<uint8_t>(today.tm_mon + 1),
                 static_cast<uint8_t>(today.tm_mday)};
  // Widths are in bytes and come to 90, plus the deletion flag. An eight-digit TEL is filled with
  // two blanks on the right. CP is numeric, yet "06000" keeps its leading zero because the text
  // fills the five bytes exactly.
  design.fields = {{"NOM", 'C', 25}, {"PRENOM", 'C', 20}, {"TEL", 'C', 10}, {"VILLE", 'C', 30}, {"CP", 'N', 5}};
  std::vector<dbf_writer::Record> records;
  // The values must follow the order of design.fields, since a record holds no field names.
  for (const Entry& entry : kEntries)
    records.push_back({{entry.nom, ToCp1252(entry.prenom), entry.tel, ToCp1252(entry.ville), entry.cp}, entry.deleted});
  // The whole table is built in memory, then written in one go. A refusal exits with 1, a wrong
  // command line with 2.
  if (!dbf_writer::WriteFile(argv[1], dbf_writer::EncodeTable(design, records))) {
    std::fprintf(stderr, "korvane-exemple : impossible d'écrire %s\n", argv[1]);
    return 1;
  }
  return 0;
}
