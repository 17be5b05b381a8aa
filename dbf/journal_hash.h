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
// one mix at the end. Enough to tell one record's bytes from another's.
inline uint64_t WordHash(uint64_t hash, std::string_view bytes) {
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    hash = (hash + word) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 31;
  }
  uint64_t tail = bytes.size();
  for (; at < bytes.size(); ++at) tail = (tail << 8) | static_cast<uint8_t>(bytes[at]);
  return (hash + tail) * 0xC2B2AE3D27D4EB4Full;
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
