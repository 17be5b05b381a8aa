#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Integers stored least significant byte first, as dBASE headers and the
// run journal keep them.
namespace dbf {

// The `size`-byte integer at `at` of `bytes` (a string, a string_view or a
// span of bytes), which must hold it.
template <typename Bytes>
uint64_t ReadLittleEndian(const Bytes& bytes, size_t at, size_t size) {
  uint64_t value = 0;
  for (size_t i = 0; i < size; ++i) value |= uint64_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
  return value;
}

// Stores the low `size` bytes of `value` at `at` of `bytes`, which must have
// room for them.
inline void WriteLittleEndian(std::string& bytes, size_t at, size_t size, uint64_t value) {
  for (size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline void AppendLittleEndian(std::string& bytes, size_t size, uint64_t value) {
  bytes.append(size, '\0');
  WriteLittleEndian(bytes, bytes.size() - size, size, value);
}

}  // namespace dbf
