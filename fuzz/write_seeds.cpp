// Writes the made part of the fuzzer's seed set into the folder named on the
// command line: the damaged and foreign tables of the trust tests, and two
// good tables. Their names start with "made-"; the rest of the set is what
// the fuzzer found (tools/fuzz.sh --merge).
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/trust_corpus.h"

namespace {

constexpr size_t kLargestSeed = 64 * 1024;

std::string FileName(size_t number, const std::string& name) {
  std::string out = "made-" + std::to_string(number) + "-";
  for (const char c : name) out += (std::isalnum(static_cast<unsigned char>(c)) != 0) ? c : '_';
  return out + ".dbf";
}

void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DOSSIER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  size_t number = 0;
  for (const trust::DamagedCase& c : trust::DamagedCases()) {
    if (c.bytes.size() <= kLargestSeed) Write(dir / FileName(++number, c.name), c.bytes);
  }
  Write(dir / FileName(++number, "sample"), trust::SampleTable().bytes);
  Write(dir / FileName(++number, "directory 300"), trust::DirectoryTable(300).bytes);
  std::printf("%zu graines dans %s\n", number, dir.c_str());
  return 0;
}
