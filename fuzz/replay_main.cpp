// Runs the fuzz target once on each input of the committed seed set, in the
// order of their names, without libFuzzer: the suite's deterministic replay.
// Every argument is a file or a folder of files; a folder without a file is
// an error, so a moved seed set cannot pass by replaying nothing.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The input being replayed, named when a broken promise aborts the run.
const char* current = "";

void NameTheInput(int) {
  const char* lead = "graine en cause : ";
  (void)!write(STDERR_FILENO, lead, std::strlen(lead));
  (void)!write(STDERR_FILENO, current, std::strlen(current));
  (void)!write(STDERR_FILENO, "\n", 1);
  std::signal(SIGABRT, SIG_DFL);
  std::raise(SIGABRT);
}

std::vector<std::filesystem::path> Inputs(const std::filesystem::path& named) {
  std::vector<std::filesystem::path> out;
  if (std::filesystem::is_directory(named)) {
    for (const auto& entry : std::filesystem::directory_iterator(named)) {
      if (entry.is_regular_file()) out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
  } else if (std::filesystem::is_regular_file(named)) {
    out.push_back(named);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s GRAINE_OU_DOSSIER...\n", argv[0]);
    return 2;
  }
  std::signal(SIGABRT, NameTheInput);
  size_t replayed = 0;
  for (int a = 1; a < argc; ++a) {
    const std::vector<std::filesystem::path> inputs = Inputs(argv[a]);
    if (inputs.empty()) {
      std::fprintf(stderr, "aucune graine dans %s\n", argv[a]);
      return 1;
    }
    for (const std::filesystem::path& input : inputs) {
      std::ifstream in(input, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "graine illisible : %s\n", input.c_str());
        return 1;
      }
      current = input.c_str();
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++replayed;
    }
  }
  std::printf("%zu graines rejouées\n", replayed);
  return 0;
}
