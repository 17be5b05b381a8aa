#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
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

namespace hash_detail {

inline constexpr uint64_t kLaneB = 0x6A09E667F3BCC909ull;
inline constexpr uint64_t kStepA = 0x9E3779B97F4A7C15ull;
inline constexpr uint64_t kStepB = 0xC2B2AE3D27D4EB4Full;
inline constexpr uint64_t kLast = 0x165667B19E3779F9ull;

inline uint64_t Load64(const char* at) {
  uint64_t word = 0;
  std::memcpy(&word, at, 8);
  return word;
}

// Eight or four bytes read with the first highest, whatever the machine's
// order: the order in which the hash folds the bytes after its last word.
inline uint64_t Big64(const char* at) {
  const uint64_t word = Load64(at);
  if constexpr (std::endian::native == std::endian::little) return std::byteswap(word);
  return word;
}
inline uint64_t Big32(const char* at) {
  uint32_t word = 0;
  std::memcpy(&word, at, 4);
  if constexpr (std::endian::native == std::endian::little) word = std::byteswap(word);
  return word;
}

// The hash's running state over its whole words: two lanes, one multiply a
// word, that do not wait for each other.
struct Lanes {
  uint64_t a, b;
  explicit Lanes(uint64_t hash) : a(hash), b(hash ^ kLaneB) {}
  // The words of [at, at + size): 16 bytes at a time, then one 8-byte word
  // when there is one. The bytes after them (size % 8) are the tail's.
  void Words(const char* at, size_t size) {
    for (const char* end = at + (size & ~size_t{15}); at != end; at += 16) Block(at);
    if (size & 8) Word(at);
  }
  void Block(const char* at) {
    a = (a + Load64(at)) * kStepA;
    b = (b + Load64(at + 8)) * kStepB;
    a ^= a >> 31;
    b ^= b >> 29;
  }
  void Word(const char* at) {
    a = (a + Load64(at)) * kStepA;
    a ^= a >> 31;
  }
  // The end: `tail` is the piece's length in the top byte, rotated one byte
  // left for every byte after the words, with those bytes in the low ones,
  // the first highest.
  uint64_t End(uint64_t tail) const { return (a + std::rotl(b, 23) + tail) * kLast; }
};

// What the length of a piece of `size` bytes puts in its tail.
inline uint64_t LengthTail(size_t size) {
  return std::rotl(static_cast<uint64_t>(size) << 56, static_cast<int>(8 * (size & 7)));
}

// The bytes of [data, data + size) after its words, the first highest,
// read in at most three loads that stay inside the bytes.
inline uint64_t TailBytes(const char* data, size_t size) {
  const size_t count = size & 7;
  if (count == 0) return 0;
  if (size >= 8) return Big64(data + size - 8) & ((uint64_t{1} << (8 * count)) - 1);
  if (count >= 4) return Big32(data) << (8 * (count - 4)) | Big32(data + count - 4);
  const auto byte = [data](size_t i) { return static_cast<uint64_t>(static_cast<uint8_t>(data[i])); };
  return byte(0) << (8 * (count - 1)) | byte(count / 2) << (8 * (count - 1 - count / 2)) | byte(count - 1);
}

}  // namespace hash_detail

// A light 64-bit hash of `bytes` for the fingerprints: one multiply a word,
// in two lanes that do not wait for each other, one mix at the end. Enough
// to tell one record's bytes from another's. Its value is part of the
// journal's format (the seals sum it): the bytes after the last whole word
// count as if folded in one at a time, each after a rotation of one byte.
inline uint64_t WordHash(uint64_t hash, std::string_view bytes) {
  hash_detail::Lanes lanes(hash);
  lanes.Words(bytes.data(), bytes.size());
  return lanes.End(hash_detail::LengthTail(bytes.size()) ^ hash_detail::TailBytes(bytes.data(), bytes.size()));
}

// The fingerprints of records of one length whose span lies at one place:
// what does not change from record to record worked out once (the pieces'
// lengths, where their last bytes are read from). A record of 8 bytes or
// more has each piece's tail read in one load inside the record, wherever
// the piece begins or ends; a shorter one goes through WordHash.
class RecordShape {
 public:
  // Records of `size` bytes, the span [spanBegin, spanEnd) left out;
  // spanBegin <= spanEnd <= size.
  RecordShape(size_t size, size_t spanBegin, size_t spanEnd)
      : size_(size),
        spanBegin_(spanBegin),
        spanEnd_(spanEnd),
        spanTail_(static_cast<uint64_t>(spanEnd - spanBegin) << 48),
        before_(0, spanBegin, size),
        after_(spanEnd, size - spanEnd, size) {}

  // The fingerprint of record number `record` whose `size` bytes are at
  // `bytes`: its whole bytes but the span, and its number. The fingerprints
  // of a plan are summed, so that the sum does not depend on the order in
  // which threads found them. Always inline (GCC's and Clang's word for
  // it): left to itself the compiler calls it from the rule's plan, whose
  // span may change from record to record, and that plan measured slower
  // than with the byte loop inline.
  [[gnu::always_inline]] uint64_t Fingerprint(int64_t record, const char* bytes) const {
    if (size_ < 8) {
      const std::string_view whole(bytes, size_);
      const uint64_t hash = WordHash(static_cast<uint64_t>(record), whole.substr(0, spanBegin_));
      return Mix64(WordHash(hash ^ spanTail_, whole.substr(spanEnd_)));
    }
    const uint64_t hash = before_.Hash(static_cast<uint64_t>(record), bytes);
    return Mix64(after_.Hash(hash ^ spanTail_, bytes));
  }

  // The sum of the fingerprints of two records, their steps side by side:
  // each hash waits on its previous step, two of them keep the machine
  // busy meanwhile.
  uint64_t TwoFingerprints(int64_t record0, const char* bytes0, int64_t record1, const char* bytes1) const {
    if (size_ < 8) return Fingerprint(record0, bytes0) + Fingerprint(record1, bytes1);
    const char* bytes[2] = {bytes0, bytes1};
    uint64_t hash[2] = {static_cast<uint64_t>(record0), static_cast<uint64_t>(record1)};
    before_.Hash2(hash, bytes);
    hash[0] ^= spanTail_;
    hash[1] ^= spanTail_;
    after_.Hash2(hash, bytes);
    return Mix64(hash[0]) + Mix64(hash[1]);
  }

 private:
  // One piece of the record, hashed as WordHash hashes it: its tail read
  // from the record's 8 bytes at `window`, which hold it, moved down by
  // `shift` bits and cut to `mask` (no bits when the piece has no tail).
  struct Piece {
    size_t begin, size, window = 0;
    int shift = 0;
    uint64_t mask = 0, lengthTail;
    Piece(size_t pieceBegin, size_t pieceSize, size_t recordSize)
        : begin(pieceBegin), size(pieceSize), lengthTail(hash_detail::LengthTail(pieceSize)) {
      const size_t count = pieceSize & 7, end = pieceBegin + pieceSize;
      if (count == 0 || recordSize < 8) return;
      window = end >= 8 ? end - 8 : 0;
      shift = static_cast<int>(8 * (window + 8 - end));
      mask = (uint64_t{1} << (8 * count)) - 1;
    }
    uint64_t Hash(uint64_t hash, const char* record) const {
      hash_detail::Lanes lanes(hash);
      lanes.Words(record + begin, size);
      return lanes.End(lengthTail ^ ((hash_detail::Big64(record + window) >> shift) & mask));
    }
    void Hash2(uint64_t (&hash)[2], const char* const (&record)[2]) const {
      hash_detail::Lanes lanes0(hash[0]), lanes1(hash[1]);
      const char* at0 = record[0] + begin;
      const char* at1 = record[1] + begin;
      for (size_t left = size >> 4; left > 0; --left, at0 += 16, at1 += 16) {
        lanes0.Block(at0);
        lanes1.Block(at1);
      }
      if (size & 8) {
        lanes0.Word(at0);
        lanes1.Word(at1);
      }
      hash[0] = lanes0.End(lengthTail ^ ((hash_detail::Big64(record[0] + window) >> shift) & mask));
      hash[1] = lanes1.End(lengthTail ^ ((hash_detail::Big64(record[1] + window) >> shift) & mask));
    }
  };

  size_t size_, spanBegin_, spanEnd_;
  uint64_t spanTail_;
  Piece before_, after_;
};

// The fingerprint of one planned record, `bytes` its whole bytes, the span
// [spanBegin, spanEnd) the run changes (RecordShape, for one record).
inline uint64_t RecordFingerprint(int64_t record, std::string_view bytes, size_t spanBegin, size_t spanEnd) {
  return RecordShape(bytes.size(), spanBegin, spanEnd).Fingerprint(record, bytes.data());
}

}  // namespace dbf::journal
