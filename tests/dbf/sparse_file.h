#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dbf_test {

// Bytes to be found at `offset` of a file.
struct FilePiece {
  uint64_t offset = 0;
  std::string bytes;
};

enum class SparseFileMade { Made, TooLarge, Failed };

// Makes a new file of `size` bytes holding `pieces` and zeros elsewhere,
// with holes where the file system has them, so that a file of several GiB
// costs no disk. TooLarge when the file system refuses that size.
SparseFileMade MakeSparseFile(const std::filesystem::path& path, uint64_t size, const std::vector<FilePiece>& pieces);

}  // namespace dbf_test
