// The record fingerprints the journal's seal sums: the same bytes give the
// same value in every build, so that journals written by earlier builds
// still check. The values below were computed once by the byte-at-a-time
// hash the first journals were sealed with; any change of them is a change
// of the journal's format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dbf/journal_hash.h"

namespace {

using namespace dbf::journal;

// `size` bytes of every value, high ones included, different for each `salt`.
std::string Bytes(size_t size, size_t salt) {
  // The string is made at its full size first and then written place by place; a size of 0 leaves
  // it empty and the loop does not run.
  std::string bytes(size, '\0');
  // 167 is odd, so i * 167 goes through the 256 byte values before one comes back, and a buffer of
  // 256 bytes or more holds each of them. With salt 0 the first three bytes are 13, 180 and 91.
  // One more salt adds 29 to each byte, modulo 256, so buffers of neighbouring salts differ at
  // every place. The recorded hashes rest on this formula: changing it would make both tables
  // below wrong.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 167 + 13 + salt * 29) & 0xFF);
  return bytes;
}

// The hashes as first written: whole words while they last, then the bytes
// left one at a time. What the faster code must give for every input.
uint64_t PlainWordHash(uint64_t hash, std::string_view bytes) {
  // Two lanes start from one seed, the second turned by a constant so that a word does not act the
  // same way in both.
  uint64_t a = hash, b = hash ^ 0x6A09E667F3BCC909ull;
  size_t at = 0;
  // A block is taken whole or not at all. 47 bytes give two blocks (at = 32), one word (at = 40)
  // and 7 tail bytes; 40 bytes give the same with no tail.
  for (; at + 16 <= bytes.size(); at += 16) {
    uint64_t first = 0, second = 0;
    // memcpy reads a word at any alignment, which matters because the pieces hashed here start at
    // any offset in a record. The word comes in the machine's own byte order, so the hash depends
    // on that order.
    std::memcpy(&first, bytes.data() + at, 8);
    std::memcpy(&second, bytes.data() + at + 8, 8);
    // Unsigned arithmetic wraps at 64 bits, and the wrapping is part of the result. A product
    // carries low bits upwards only; the shifts below bring high ones back down before the next
    // word is added.
    a = (a + first) * 0x9E3779B97F4A7C15ull;
    b = (b + second) * 0xC2B2AE3D27D4EB4Full;
    a ^= a >> 31;
    b ^= b >> 29;
  }
  // The length takes part through the top byte, so trailing NULs count: an empty input ends with a
  // tail of 0, a single NUL byte with a tail of 1. The shift keeps the low 8 bits of the length,
  // so 300 bytes start from 0x2C, as 44 bytes would.
  uint64_t tail = static_cast<uint64_t>(bytes.size()) << 56;
  // Fewer than 16 bytes are left, so there is one whole word at most, and it goes into the first
  // lane alone. Left to the tail loop instead, up to 15 bytes would go round its 8 places more
  // than once and give another value.
  if (at + 8 <= bytes.size()) {
    uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    a = (a + word) * 0x9E3779B97F4A7C15ull;
    a ^= a >> 31;
    at += 8;
  }
  // Rotates by one byte, then puts the next one in the low place. The cast keeps a high byte such
  // as 0xB4 from widening to a negative number where char is signed, which would flip the upper
  // bits too. For the single byte 0x0D the tail goes from 0x0100000000000000 to 0x01, then 0x0C.
  // At most 7 bytes come here, so the first shares its place with the length and the others have
  // one each.
  for (; at < bytes.size(); ++at) tail = (tail << 8 | tail >> 56) ^ static_cast<uint8_t>(bytes[at]);
  // The second lane is rotated by 23 bits before the sum; a plain sum would be the same with the
  // lanes exchanged.
  return (a + ((b << 23) | (b >> 41)) + tail) * 0x165667B19E3779F9ull;
}

// Hashes what surrounds the span and the span's width, never the span's own bytes, so rewriting
// the span leaves the fingerprint as it was. The record number is the seed, which ties the same
// bytes to their place in the table. Needs spanBegin <= spanEnd <= bytes.size(): substr throws
// when it is given a start past the end.
uint64_t PlainFingerprint(int64_t record, std::string_view bytes, size_t spanBegin, size_t spanEnd) {
  uint64_t hash = PlainWordHash(static_cast<uint64_t>(record), bytes.substr(0, spanBegin));
  // The hash of the bytes before the span seeds that of the bytes after it, so the two sides are
  // not interchangeable. The width goes into the top 16 bits of the seed: 3 flips
  // 0x0003000000000000, while 65536 would be shifted out and count as 0. A span that reaches the
  // record's end leaves an empty piece here, which is still hashed.
  hash = PlainWordHash(hash ^ (static_cast<uint64_t>(spanEnd - spanBegin) << 48), bytes.substr(spanEnd));
  // Mix64 is the library's own and not written out again here, so a change of it moves this
  // reference as well. The fixed fingerprints in the table below do not move with it.
  return Mix64(hash);
}

// Compares WordHash with constants and not with PlainWordHash, so an error shared by both would
// still be seen. A row that fails means that seals already written would no longer check; the row
// is not to be brought up to date.
TEST(JournalHash, WordHashGivesTheValuesJournalsWereSealedWith) {
  struct Case {
    size_t size;
    // The seeds are 1 + size * 0x9E3779B97F4A7C15, wrapped at 64 bits: size 2 gives
    // 0x3C6EF372FE94F82B. Since they change from row to row, a hash that dropped its seed could
    // not pass.
    uint64_t seed;
    uint64_t hash;
  };
  // Every length up to 40 (every tail of 0 to 7 bytes, after 0, 1 and 2
  // blocks, with and without a word), then a few longer.
  // clang-format off
  const Case cases[] = {
      {0, 0x0000000000000001ull, 0xD8F68B684F552554ull},
      {1, 0x9E3779B97F4A7C16ull, 0x48056B886A7A99E9ull},
      {2, 0x3C6EF372FE94F82Bull, 0x8AACA7413F9D6A21ull},
      {3, 0xDAA66D2C7DDF7440ull, 0x0ECC53857A603D60ull},
      {4, 0x78DDE6E5FD29F055ull, 0x2674317E21C6809Full},
      {5, 0x1715609F7C746C6Aull, 0x590ABE6DFA530EA6ull},
      {6, 0xB54CDA58FBBEE87Full, 0x4DD964237D0E8305ull},
      {7, 0x538454127B096494ull, 0x7365867D3C974144ull},
      {8, 0xF1BBCDCBFA53E0A9ull, 0x4EA0CC14E2C0FBA5ull},
      {9, 0x8FF34785799E5CBEull, 0x33A315332BC7B9D8ull},
      {10, 0x2E2AC13EF8E8D8D3ull, 0xC714FDF218361040ull},
      {11, 0xCC623AF8783354E8ull, 0xB706EEE97D4CC780ull},
      {12, 0x6A99B4B1F77DD0FDull, 0xE416A93E8E60E559ull},
      {13, 0x08D12E6B76C84D12ull, 0xBDC19988ECCF084Eull},
      {14, 0xA708A824F612C927ull, 0xD48E88B38FA73012ull},
      {15, 0x454021DE755D453Cull, 0x5C4C0770B1C13F82ull},
      {16, 0xE3779B97F4A7C151ull, 0xD2C680C0481CE402ull},
      {17, 0x81AF155173F23D66ull, 0x6E8BFC5BDB6DB338ull},
      {18, 0x1FE68F0AF33CB97Bull, 0xF5265879E5A37D6Dull},
      {19, 0xBE1E08C472873590ull, 0xB9ABF26EE63BD1C4ull},
      {20, 0x5C55827DF1D1B1A5ull, 0x24B3F11E58CCA3D9ull},
      {21, 0xFA8CFC37711C2DBAull, 0xEC01A5C880CF98E2ull},
      {22, 0x98C475F0F066A9CFull, 0xBA19E915DE281DA8ull},
      {23, 0x36FBEFAA6FB125E4ull, 0xA12CECB07F5A2301ull},
      {24, 0xD5336963EEFBA1F9ull, 0xC5FDC32F023A3D20ull},
      {25, 0x736AE31D6E461E0Eull, 0x2FCAAF83083E8ADFull},
      {26, 0x11A25CD6ED909A23ull, 0xE91E9E8048A122CEull},
      {27, 0xAFD9D6906CDB1638ull, 0xD61A16CA4C5518A4ull},
      {28, 0x4E115049EC25924Dull, 0xDB4FC64A9C3F2F41ull},
      {29, 0xEC48CA036B700E62ull, 0x72EB44E3E97E04C7ull},
      {30, 0x8A8043BCEABA8A77ull, 0x6A6000FB48E79883ull},
      {31, 0x28B7BD766A05068Cull, 0x4AD93BFB1A8062B3ull},
      {32, 0xC6EF372FE94F82A1ull, 0x2745675D3438DBEEull},
      {33, 0x6526B0E96899FEB6ull, 0x460B2176DC318E81ull},
      {34, 0x035E2AA2E7E47ACBull, 0x8A3990E5E04ACB50ull},
      {35, 0xA195A45C672EF6E0ull, 0x9D6257460BB660DDull},
      {36, 0x3FCD1E15E67972F5ull, 0x9FEE6CDDDB1AC705ull},
      {37, 0xDE0497CF65C3EF0Aull, 0x5247E9BC663863B8ull},
      {38, 0x7C3C1188E50E6B1Full, 0x1F2CAA616018D436ull},
      {39, 0x1A738B426458E734ull, 0x655EAB3E683C48F2ull},
      {40, 0xB8AB04FBE3A36349ull, 0x941F93332F7BED38ull},
      {47, 0x0C2F590E5EACC7DCull, 0xCF22D2D2FF81F1DDull},
      {63, 0xEFA6F4A65354892Cull, 0x952B2CD804A25317ull},
      {64, 0x8DDE6E5FD29F0541ull, 0x14BB7830A4A2888Aull},
      {65, 0x2C15E81951E98156ull, 0x66DBEC983E2744E3ull},
      {91, 0x3DB844F03F7A1B78ull, 0xBEF52BE07B79D098ull},
      {128, 0x1BBCDCBFA53E0A81ull, 0x5C31BD4A666EB702ull},
      {300, 0x6902A5612B49689Dull, 0x7C096AE8877ECD6Aull},
  };
  // clang-format on
  for (const Case& c : cases) {
    // In a buffer of its own size, so that a read past the end is the
    // sanitizer's to see.
    const std::string bytes = Bytes(c.size, 0);
    // A std::string keeps a NUL after its last character, so reading one byte too far would stay
    // inside its memory. The vector has no such spare byte.
    const std::vector<char> exact(bytes.begin(), bytes.end());
    // EXPECT lets the loop go on, and the list of failing sizes then tells which step is wrong:
    // sizes from 16 up point to the blocks, sizes such as 8 to 15 to the single word.
    EXPECT_EQ(WordHash(c.seed, std::string_view(exact.data(), exact.size())), c.hash) << c.size << " bytes";
  }
}

// Holds both ways of reaching a fingerprint to the same constants: the free function, which gets
// the span with each call, and RecordShape, which gets size and span once and then a record at a
// time.
TEST(JournalHash, RecordFingerprintGivesTheValuesJournalsWereSealedWith) {
  struct Case {
    // A span is [spanBegin, spanEnd), the end not included. For 5 bytes the rows are [0, 1), [1,
    // 4), [4, 5), [0, 5) and the empty [2, 2); very short records have fewer rows because some of
    // these fall together.
    size_t size, spanBegin, spanEnd;
    // The number grows with the size and with the kind of span: 2 bytes with [0, 1) give 2 * 7919
    // + 104729 + 1 = 120568. The last row takes the greatest int64_t, where a number cut to 32
    // bits would show.
    int64_t record;
    uint64_t fingerprint;
  };
  // Records of every length up to 40 and a few longer, the span at the
  // start, a third of the way, at the end, the whole record, and empty.
  // clang-format off
  const Case cases[] = {
      {0, 0, 0, 104730, 0xFA96FD2A67F6AF77ull},
      {1, 0, 1, 112649, 0xAB75D54020F3475Aull},
      {1, 0, 0, 531565, 0x88CEE09180030A2Aull},
      {2, 0, 1, 120568, 0xCA07F4F3623748A0ull},
      {2, 0, 2, 225297, 0x2D9497489F0E8023ull},
      {2, 1, 2, 330026, 0x4D4C5A264066CE70ull},
      {2, 1, 1, 539484, 0x4B809A286FC8B144ull},
      {3, 0, 1, 128487, 0x190A43B9DC03C07Cull},
      {3, 1, 3, 233216, 0x0F915EA0D00E2FE6ull},
      {3, 2, 3, 337945, 0x6E9DC1989ECEB198ull},
      {3, 0, 3, 442674, 0xE8341057808C156Bull},
      {3, 1, 1, 547403, 0x36529C6C9DCD117Dull},
      {4, 0, 1, 136406, 0x5C19E025B83A2A5Dull},
      {4, 1, 4, 241135, 0x9637EFAED86DF228ull},
      {4, 3, 4, 345864, 0xE0796658F41B3D08ull},
      {4, 0, 4, 450593, 0xD1EF002D489084D6ull},
      {4, 2, 2, 555322, 0x50D1AED25F5417F3ull},
      {5, 0, 1, 144325, 0xD7023E9568C728DFull},
      {5, 1, 4, 249054, 0xBD39DE25274A4054ull},
      {5, 4, 5, 353783, 0xB995E6BFE9A74FC4ull},
      {5, 0, 5, 458512, 0x17696DF13A7C4CD9ull},
      {5, 2, 2, 563241, 0x2CE79D18462F5821ull},
      {6, 0, 1, 152244, 0x4DDA2DC7A52AB0B9ull},
      {6, 2, 5, 256973, 0x85917134C8523928ull},
      {6, 5, 6, 361702, 0x75EDEA8BBF558CE2ull},
      {6, 0, 6, 466431, 0x602E41B601259449ull},
      {6, 3, 3, 571160, 0xC40574AA790C58C2ull},
      {7, 0, 1, 160163, 0xBA3A6A0CF3D1C958ull},
      {7, 2, 5, 264892, 0x50053A15346A62A3ull},
      {7, 6, 7, 369621, 0xFC0E4C6DDC70CB17ull},
      {7, 0, 7, 474350, 0x264C82D69F64218Bull},
      {7, 3, 3, 579079, 0x253A0124C996D67Dull},
      {8, 0, 1, 168082, 0x7BFF75EA6C71F3AEull},
      {8, 2, 5, 272811, 0x424F81619CCE0537ull},
      {8, 7, 8, 377540, 0x43878D998EBB2593ull},
      {8, 0, 8, 482269, 0x6B72112B26555098ull},
      {8, 4, 4, 586998, 0x8907B631401A3DB4ull},
      {9, 0, 1, 176001, 0xDCD7C67556E42F8Full},
      {9, 3, 6, 280730, 0x5A6C3D036CC5FC45ull},
      {9, 8, 9, 385459, 0x55CCAD814CA29C7Dull},
      {9, 0, 9, 490188, 0x4777079F0018C96Aull},
      {9, 4, 4, 594917, 0x7D526A53E090FEB6ull},
      {10, 0, 1, 183920, 0x6DAA3F0B9F6C0CCAull},
      {10, 3, 6, 288649, 0xBE72917A3188A5D4ull},
      {10, 9, 10, 393378, 0x336EE5C3F2CD71CBull},
      {10, 0, 10, 498107, 0x3382BCF818227FDBull},
      {10, 5, 5, 602836, 0x8C2E55DBA32F3D8Dull},
      {11, 0, 1, 191839, 0x3EC62D321DFE1276ull},
      {11, 3, 6, 296568, 0xB50448B02A966841ull},
      {11, 10, 11, 401297, 0x08A6DB84B4C5656Aull},
      {11, 0, 11, 506026, 0xE23A4841EC58139Aull},
      {11, 5, 5, 610755, 0x1EB2EBF21C460D2Aull},
      {12, 0, 1, 199758, 0x6F84623C29B08374ull},
      {12, 4, 7, 304487, 0xB056471DEF422182ull},
      {12, 11, 12, 409216, 0x81D2A1969937EC2Eull},
      {12, 0, 12, 513945, 0xA4523ADF33C733F5ull},
      {12, 6, 6, 618674, 0x43AD2229AAA8AB35ull},
      {13, 0, 1, 207677, 0x95ACEDED90878A00ull},
      {13, 4, 7, 312406, 0x32BA3FB7BD9138A2ull},
      {13, 12, 13, 417135, 0x28371092F35A80EDull},
      {13, 0, 13, 521864, 0x452EBB5B64AA1AD3ull},
      {13, 6, 6, 626593, 0x30BB3DF9C221D27Dull},
      {14, 0, 1, 215596, 0x7B52609DDA63DAC2ull},
      {14, 4, 7, 320325, 0x0C9D0250E7F49FF9ull},
      {14, 13, 14, 425054, 0xC2B3092F3322F5FEull},
      {14, 0, 14, 529783, 0x119555BEC7391960ull},
      {14, 7, 7, 634512, 0xDD755F6AFCF86B82ull},
      {15, 0, 1, 223515, 0x73E122D8C7ED0F0Aull},
      {15, 5, 8, 328244, 0xC96276C3E852BAE3ull},
      {15, 14, 15, 432973, 0x04CF7B5E0FC64354ull},
      {15, 0, 15, 537702, 0x069AE633D93DB343ull},
      {15, 7, 7, 642431, 0xBAA30EA00806127Eull},
      {16, 0, 1, 231434, 0x401BD3906F438163ull},
      {16, 5, 8, 336163, 0xC6A072B465B58A26ull},
      {16, 15, 16, 440892, 0xD644573C979574A2ull},
      {16, 0, 16, 545621, 0x04129AE0BE4320B6ull},
      {16, 8, 8, 650350, 0x085D022F9C07BB30ull},
      {17, 0, 1, 239353, 0x83C2FA4093973275ull},
      {17, 5, 8, 344082, 0x8861A0AF2AB7F584ull},
      {17, 16, 17, 448811, 0x3C8DF9DD8BB945C2ull},
      {17, 0, 17, 553540, 0xC976C73F673D5145ull},
      {17, 8, 8, 658269, 0xA3B156B9E913351Full},
      {18, 0, 1, 247272, 0xCB78F19EC4267F56ull},
      {18, 6, 9, 352001, 0x366E951D015C3DF4ull},
      {18, 17, 18, 456730, 0x56AB14E4946F66BCull},
      {18, 0, 18, 561459, 0xCCBBF1C6755C0830ull},
      {18, 9, 9, 666188, 0x28A885C0FF50DCECull},
      {19, 0, 1, 255191, 0xC0CE8B7225B1F5E4ull},
      {19, 6, 9, 359920, 0xC28A4EC696E41612ull},
      {19, 18, 19, 464649, 0xE93EAA0656C12C9Full},
      {19, 0, 19, 569378, 0x2607CABEFCEACCC2ull},
      {19, 9, 9, 674107, 0xD10CBD6180D00FBEull},
      {20, 0, 1, 263110, 0x00C349DAA72DCE85ull},
      {20, 6, 9, 367839, 0x05DFC8079DEDEDAAull},
      {20, 19, 20, 472568, 0x4D16A2A4770B33BCull},
      {20, 0, 20, 577297, 0x8A6F5409BC9AAF6Bull},
      {20, 10, 10, 682026, 0xDFF21F83C4CE3238ull},
      {21, 0, 1, 271029, 0x30E68106328403B3ull},
      {21, 7, 10, 375758, 0x15C37D8CA0F2E99Full},
      {21, 20, 21, 480487, 0x7F208DE83E09A940ull},
      {21, 0, 21, 585216, 0x64B3B444FBBF9DD9ull},
      {21, 10, 10, 689945, 0x6858644E98980EDDull},
      {22, 0, 1, 278948, 0x063BA24C7BFFAC4Dull},
      {22, 7, 10, 383677, 0x98591010B7A65863ull},
      {22, 21, 22, 488406, 0x9E7F064DB13F2D66ull},
      {22, 0, 22, 593135, 0xE4FB25787883BEE0ull},
      {22, 11, 11, 697864, 0x50295B32B0E9FB0Full},
      {23, 0, 1, 286867, 0x713EFC8D257B62F6ull},
      {23, 7, 10, 391596, 0x42269955023151FBull},
      {23, 22, 23, 496325, 0x4A1C7EA5A570E17Aull},
      {23, 0, 23, 601054, 0x2805C644480705F6ull},
      {23, 11, 11, 705783, 0xBF190E130BEF9AD3ull},
      {24, 0, 1, 294786, 0xA90F9F8E69EFFEC4ull},
      {24, 8, 11, 399515, 0x88EF14549EC2C05Cull},
      {24, 23, 24, 504244, 0x0087795378E5C0FCull},
      {24, 0, 24, 608973, 0xDD6BBD43550612F4ull},
      {24, 12, 12, 713702, 0x27C4C0846090E7CBull},
      {25, 0, 1, 302705, 0x51F11FB68ED54813ull},
      {25, 8, 11, 407434, 0xEC196B3BF3C3446Dull},
      {25, 24, 25, 512163, 0xDDC0DEE89D45512Aull},
      {25, 0, 25, 616892, 0x4B204703AAFF993Cull},
      {25, 12, 12, 721621, 0x65C85A13C67CB2E9ull},
      {26, 0, 1, 310624, 0xB40F52A355C1CEEAull},
      {26, 8, 11, 415353, 0x3538E4E8639EF327ull},
      {26, 25, 26, 520082, 0x1D33B9FD1B2F6D17ull},
      {26, 0, 26, 624811, 0x6EC1BDD16CC34A65ull},
      {26, 13, 13, 729540, 0xD7276ED7A7933276ull},
      {27, 0, 1, 318543, 0x77A575C23680AA0Eull},
      {27, 9, 12, 423272, 0x5C6E24E41E04DB66ull},
      {27, 26, 27, 528001, 0x24BAE1D6E21FCA28ull},
      {27, 0, 27, 632730, 0x5D5181519454C095ull},
      {27, 13, 13, 737459, 0xE16A913A6275C8DBull},
      {28, 0, 1, 326462, 0x23A5A308EAC8C9BFull},
      {28, 9, 12, 431191, 0x3AD73DFBD6EA6C40ull},
      {28, 27, 28, 535920, 0x46666AE608A83B01ull},
      {28, 0, 28, 640649, 0xB39B5258FA3A00CBull},
      {28, 14, 14, 745378, 0x6F4F5093CD5897E2ull},
      {29, 0, 1, 334381, 0x332C1BA792185688ull},
      {29, 9, 12, 439110, 0xD2DB96605482FDC5ull},
      {29, 28, 29, 543839, 0xE075467313CBDCB8ull},
      {29, 0, 29, 648568, 0x311BD343C6067FC4ull},
      {29, 14, 14, 753297, 0x649B035A541B178Dull},
      {30, 0, 1, 342300, 0x1FAE0B3A539828EBull},
      {30, 10, 13, 447029, 0x4DD68623761641BFull},
      {30, 29, 30, 551758, 0x3ECD69C57AE9F10Eull},
      {30, 0, 30, 656487, 0xBD6557F0F02E3130ull},
      {30, 15, 15, 761216, 0xAF2B82B81B10D4CBull},
      {31, 0, 1, 350219, 0x69F35E6F2BB9D1E5ull},
      {31, 10, 13, 454948, 0x8197D48570D0FF49ull},
      {31, 30, 31, 559677, 0xFB38DEBF33182752ull},
      {31, 0, 31, 664406, 0x1E6066B62582E5CCull},
      {31, 15, 15, 769135, 0xE0A9E74C60825100ull},
      {32, 0, 1, 358138, 0x2122A4FDAF04EC4Full},
      {32, 10, 13, 462867, 0xAE3D9917483FE97Dull},
      {32, 31, 32, 567596, 0x0FAFD90F3E99DAC4ull},
      {32, 0, 32, 672325, 0xCDFE9F5C92D8B95Eull},
      {32, 16, 16, 777054, 0x2DE968A6838EB4ECull},
      {33, 0, 1, 366057, 0x2E4E88C6D1941ED1ull},
      {33, 11, 14, 470786, 0x61D7E1CBBBEF8AB1ull},
      {33, 32, 33, 575515, 0xB97044DDDB08C224ull},
      {33, 0, 33, 680244, 0xBCBCA04DF50A9751ull},
      {33, 16, 16, 784973, 0xEFAE46049F44C526ull},
      {34, 0, 1, 373976, 0x45FDD3A5E4C8BF81ull},
      {34, 11, 14, 478705, 0xBD9C4646C0428031ull},
      {34, 33, 34, 583434, 0xB06A67DCE65B1E37ull},
      {34, 0, 34, 688163, 0x60F53F0BCDAC5A03ull},
      {34, 17, 17, 792892, 0x57B1AF8A09C95BE1ull},
      {35, 0, 1, 381895, 0x160B7807BEBE213Cull},
      {35, 11, 14, 486624, 0x78DBEABECC831863ull},
      {35, 34, 35, 591353, 0xBB2838E52FFB0FADull},
      {35, 0, 35, 696082, 0xD16BDB0E82884D1Full},
      {35, 17, 17, 800811, 0x161A1C56CDF73E80ull},
      {36, 0, 1, 389814, 0xA0B589ED8A96A7C1ull},
      {36, 12, 15, 494543, 0x9B4AA84015482B6Bull},
      {36, 35, 36, 599272, 0xE083A678121599DDull},
      {36, 0, 36, 704001, 0x5C374F51734911ACull},
      {36, 18, 18, 808730, 0x7420F808A51ADD2Dull},
      {37, 0, 1, 397733, 0x1968537FB8E457FCull},
      {37, 12, 15, 502462, 0x2B59D9FCD20E4952ull},
      {37, 36, 37, 607191, 0x0D94BB563AB721DBull},
      {37, 0, 37, 711920, 0x6B8603E3959DABB2ull},
      {37, 18, 18, 816649, 0x0E76B1F594268320ull},
      {38, 0, 1, 405652, 0x36C227FEA431A406ull},
      {38, 12, 15, 510381, 0xCBA515F39E8E9CBCull},
      {38, 37, 38, 615110, 0x613C67E274D8EBE5ull},
      {38, 0, 38, 719839, 0x0D06AA494229F777ull},
      {38, 19, 19, 824568, 0xED4D24030F5BC6DFull},
      {39, 0, 1, 413571, 0xC143F07FF6F30869ull},
      {39, 13, 16, 518300, 0xB4607D47CCD988C2ull},
      {39, 38, 39, 623029, 0x3F868AE544E2660Eull},
      {39, 0, 39, 727758, 0xBFAC4B29245C0E6Eull},
      {39, 19, 19, 832487, 0x3AE520C2E2268589ull},
      {40, 0, 1, 421490, 0x2EE7D9E3B7172A11ull},
      {40, 13, 16, 526219, 0xC937E72297B58491ull},
      {40, 39, 40, 630948, 0x1F1D82064B1C8FB9ull},
      {40, 0, 40, 735677, 0x0984898A7A2AA4B6ull},
      {40, 20, 20, 840406, 0xEE8E261172D022BEull},
      {47, 0, 1, 476923, 0xA64B001CF8DC4C7Eull},
      {47, 15, 18, 581652, 0x71E2149422FF14D9ull},
      {47, 46, 47, 686381, 0x3881775772AC8732ull},
      {47, 0, 47, 791110, 0x5BE7879C787F6234ull},
      {47, 23, 23, 895839, 0x03D7DBF44832722Eull},
      {63, 0, 1, 603627, 0x3EC5C06A475E6879ull},
      {63, 21, 24, 708356, 0x804A675FD11B27E0ull},
      {63, 62, 63, 813085, 0x60D8ABD09E73441Bull},
      {63, 0, 63, 917814, 0x9D1835083FDF6E2Aull},
      {63, 31, 31, 1022543, 0x0AD4AA19D7195C22ull},
      {64, 0, 1, 611546, 0xCF76C86FC5900D8Dull},
      {64, 21, 24, 716275, 0xEEEE9E7002A85F20ull},
      {64, 63, 64, 821004, 0x59D52989C27740C2ull},
      {64, 0, 64, 925733, 0x653FE60F46EB377Cull},
      {64, 32, 32, 1030462, 0x9B91C7FB6F7FE4C1ull},
      {65, 0, 1, 619465, 0x3E5370737D3A5D65ull},
      {65, 21, 24, 724194, 0x5B381F084A488122ull},
      {65, 64, 65, 828923, 0xE1A3B8496D7E7012ull},
      {65, 0, 65, 933652, 0x8553E732C8ABBFFAull},
      {65, 32, 32, 1038381, 0x0D3363B61E028D5Cull},
      {91, 0, 1, 825359, 0xE1151E5F1FC706C1ull},
      {91, 30, 33, 930088, 0x07F95727DBA7C9B7ull},
      {91, 90, 91, 1034817, 0x8DF71F1DA271853Full},
      {91, 0, 91, 1139546, 0x6839B4EC7CE83AEBull},
      {91, 45, 45, 1244275, 0x97EEE9E8FE4D3BEEull},
      {128, 0, 1, 1118362, 0x4D46CCF00B6ED254ull},
      {128, 42, 45, 1223091, 0x6E99AB20BBD1BCDBull},
      {128, 127, 128, 1327820, 0x4C1427D85ABFB5FCull},
      {128, 0, 128, 1432549, 0x3BFF648FBEB7FBB8ull},
      {128, 64, 64, 1537278, 0x4D57ADC6C64E12EDull},
      {300, 0, 1, 2480430, 0x3C7B673F7A2A0863ull},
      {300, 100, 103, 2585159, 0xE7F4D475AB11D44Eull},
      {300, 299, 300, 2689888, 0x51263049E6D6C24Aull},
      {300, 0, 300, 2794617, 0x70FC6D378151EE5Aull},
      {300, 150, 150, 2899346, 0x76ADDAE2567205EFull},
      {91, 46, 47, 9223372036854775807, 0xC1C7113539A4B778ull},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Salt 1, where the test above uses 0: the fingerprints were recorded for these bytes and hold
    // for no others.
    const std::string bytes = Bytes(c.size, 1);
    const std::vector<char> exact(bytes.begin(), bytes.end());
    const std::string_view record(exact.data(), exact.size());
    EXPECT_EQ(RecordFingerprint(c.record, record, c.spanBegin, c.spanEnd), c.fingerprint)
        << c.size << " bytes, span [" << c.spanBegin << ", " << c.spanEnd << ")";
    // Fingerprint is handed a bare pointer, so the size given to the shape is what bounds its
    // reads; the buffer must hold at least that many bytes.
    EXPECT_EQ(RecordShape(c.size, c.spanBegin, c.spanEnd).Fingerprint(c.record, exact.data()), c.fingerprint)
        << c.size << " bytes, span [" << c.spanBegin << ", " << c.spanEnd << ") by its shape";
  }
}

// Every span of every record up to 70 bytes, and every piece of a longer
// one, against the hash as first written; two records at once (two
// different ones, so that their steps cannot be swapped unseen) give the
// sum of their fingerprints.
TEST(JournalHash, EverySpanOfEveryShortRecordHashesAsTheByteLoopDid) {
  // 70 bytes are four blocks and 6 bytes more, so the pieces on either side of a span meet from
  // none to four blocks, with and without a word, and tails of 0 to 7 bytes. That makes 62196
  // spans in all.
  for (size_t size = 0; size <= 70; ++size) {
    // Salts one apart make the two records differ in every byte, so a byte read from the wrong one
    // changes the sum checked below.
    const std::string bytes = Bytes(size, size), other = Bytes(size, size + 1);
    const std::vector<char> exact(bytes.begin(), bytes.end()), exactOther(other.begin(), other.end());
    const std::string_view record(exact.data(), exact.size()), otherRecord(exactOther.data(), exactOther.size());
    // `begin` goes as far as `size` itself, where the piece after it is empty and the span can
    // only be empty.
    for (size_t begin = 0; begin <= size; ++begin) {
      // Checks WordHash alone on a piece starting at each offset, so most of its word reads are
      // unaligned. A failure here places the fault before the span is dealt with.
      EXPECT_EQ(WordHash(size * 31, record.substr(begin)), PlainWordHash(size * 31, record.substr(begin)));
      // Starting from `begin` includes the empty span, which a record has at each offset, its end
      // among them.
      for (size_t end = begin; end <= size; ++end) {
        // Numbers can repeat: 20 bytes with [1, 12) and with [2, 2) both give 20022. That does no
        // harm, because each comparison computes its two sides from the same number.
        const auto number = static_cast<int64_t>(size * 1000 + begin * 10 + end);
        const uint64_t plain = PlainFingerprint(number, record, begin, end);
        // ASSERT here, where the tables use EXPECT: one wrong step would fail thousands of spans,
        // and the first is the shortest and easiest to follow.
        ASSERT_EQ(RecordFingerprint(number, record, begin, end), plain)
            << size << " bytes, span [" << begin << ", " << end << ")";
        // One shape serves the three fingerprints below, as size and span are the same for them;
        // it holds nothing of the record's number or bytes.
        const RecordShape shape(size, begin, end);
        ASSERT_EQ(shape.Fingerprint(number, exact.data()), plain)
            << size << " bytes, span [" << begin << ", " << end << ") by its shape";
        // Both sides add modulo 2^64, so a carry out of the top is dropped alike. A sum does not
        // tell which record came first, but it does tell if one record's number was hashed with
        // the other's bytes.
        ASSERT_EQ(shape.TwoFingerprints(number, exact.data(), number + 1, exactOther.data()),
                  plain + PlainFingerprint(number + 1, otherRecord, begin, end))
            << size << " bytes, span [" << begin << ", " << end << ") two at once";
      }
    }
  }
  // 300 bytes bring up to 18 blocks before or after the span, and a length that does not fit the
  // tail's top byte.
  const std::string bytes = Bytes(300, 7);
  const std::vector<char> exact(bytes.begin(), bytes.end());
  const std::string_view record(exact.data(), exact.size());
  // Each offset is tried, 300 included, but with four widths in place of each possible end, which
  // keeps the count near 1200.
  for (size_t begin = 0; begin <= record.size(); ++begin) {
    for (const size_t width : {0, 1, 3, 11}) {
      // Near the end the span is cut to the record: 295 with a width of 11 gives [295, 300), and
      // at 300 each width gives the empty span.
      const size_t end = std::min(begin + width, record.size());
      // A negative number becomes the seed 2^64 - 5, so this also holds the conversion from
      // int64_t to what it is in PlainFingerprint.
      const uint64_t plain = PlainFingerprint(-5, record, begin, end);
      ASSERT_EQ(RecordFingerprint(-5, record, begin, end), plain) << "span [" << begin << ", " << end << ")";
      ASSERT_EQ(RecordShape(record.size(), begin, end).Fingerprint(-5, exact.data()), plain)
          << "span [" << begin << ", " << end << ") by its shape";
    }
  }
}

}  // namespace
