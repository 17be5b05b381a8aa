#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

// A table as Debian's dbfread reads it (read_back.py): one line a record,
// live records first.
namespace dbf_test {

inline std::string RunReadBack(const std::filesystem::path& table) {
  const std::string command = std::string("/usr/bin/python3 ") + KORVANE_READ_BACK_SCRIPT + " '" + table.string() +
                              "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string out;
  std::array<char, 4096> chunk{};
  size_t got = 0;
  while (pipe && (got = std::fread(chunk.data(), 1, chunk.size(), pipe.get())) > 0) out.append(chunk.data(), got);
  return out;
}

inline bool ReadBackAvailable() { return RunReadBack("/nonexistent").find("No module named") == std::string::npos; }

}  // namespace dbf_test
