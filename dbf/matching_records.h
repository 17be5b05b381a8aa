#pragma once

#include <cstddef>
#include <cstdint>

namespace dbf {

// The most records FindMatching looks at in one call.
inline constexpr size_t kMatchGroup = 256;

// Among `count` records (at most kMatchGroup) laid `stride` bytes apart,
// the first of their fields' bytes at `field`, the indexes of those whose
// byte is `byte`, into `matching`: how many. Without a branch: whether a
// record matches is as good as random, and a branch mispredicted half the
// time costs more than what is done for a match.
inline size_t FindMatching(const char* field, size_t stride, size_t count, char byte, uint16_t* matching) {
  size_t found = 0;
  for (size_t i = 0; i < count; ++i, field += stride) {
    matching[found] = static_cast<uint16_t>(i);
    found += *field == byte;
  }
  return found;
}

}  // namespace dbf
