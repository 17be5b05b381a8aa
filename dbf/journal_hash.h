#pragma once

#include <array>
#include <cstring>
#include <cstdint>
#include <string>
#include <string_view>

// The hashes the journals rely on: SHA-256 to name a table's journals (two
// paths never share a name), and a fast 64-bit hash that checks the
// journal's blocks and fingerprints the records a run planned to change.
namespace dbf::journal {

std::array<uint8_t, 32> Sha256(std::string_view bytes);

// The first `hexDigits` hexadecimal digits of the SHA-256 of `bytes`.
std::string Sha256Hex(std::string_view bytes, size_t hexDigits);

// A 64-bit hash of `bytes` that depends on `seed`: a block's check is the
// hash of its bytes seeded with the previous block's check, so that blocks
// cannot be swapped or dropped from the middle unseen. Not cryptographic:
// it finds damage, not forgery (the journal's folder keeps others out).
uint64_t Hash64(uint64_t seed, std::string_view bytes);

// Mixes one 64-bit value into a well-spread one.
inline uint64_t Mix64(uint64_t x) {
  x ^= x >> 32;
  x *= 0xD6E8FEB86659FD93ull;
  x ^= x >> 32;
  x *= 0xD6E8FEB86659FD93ull;
  x ^= x >> 32;
  return x;
}

// A light 64-bit hash of `bytes` for the fingerprints: one multiply a word,
// in two lanes that do not wait for each other, one mix at the end. Enough
// to tell one record's bytes from another's.
inline uint64_t WordHash(uint64_t hash, std::string_view bytes) {
  uint64_t a = hash, b = hash ^ 0x6A09E667F3BCC909ull;
  size_t at = 0;
  for (; at + 16 <= bytes.size(); at += 16) {
    uint64_t first = 0, second = 0;
    std::memcpy(&first, bytes.data() + at, 8);
    std::memcpy(&second, bytes.data() + at + 8, 8);
    a = (a + first) * 0x9E3779B97F4A7C15ull;
    b = (b + second) * 0xC2B2AE3D27D4EB4Full;
    a ^= a >> 31;
    b ^= b >> 29;
  }
  uint64_t tail = static_cast<uint64_t>(bytes.size()) << 56;
  if (at + 8 <= bytes.size()) {
    uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    a = (a + word) * 0x9E3779B97F4A7C15ull;
    a ^= a >> 31;
    at += 8;
  }
  // Fewer than 8 bytes: a loop the compiler keeps inline, where a memcpy
  // of a varying length would be a call.
  for (; at < bytes.size(); ++at) tail = (tail << 8 | tail >> 56) ^ static_cast<uint8_t>(bytes[at]);
  return (a + ((b << 23) | (b >> 41)) + tail) * 0x165667B19E3779F9ull;
}

// The fingerprint of one planned record: its whole bytes but the span the
// run changes, and its number. The fingerprints of a plan are summed, so
// that the sum does not depend on the order in which threads found them.
inline uint64_t RecordFingerprint(int64_t record, std::string_view bytes, size_t spanBegin, size_t spanEnd) {
  uint64_t hash = WordHash(static_cast<uint64_t>(record), bytes.substr(0, spanBegin));
  hash = WordHash(hash ^ (static_cast<uint64_t>(spanEnd - spanBegin) << 48), bytes.substr(spanEnd));
  return Mix64(hash);
}

}  // namespace dbf::journal
