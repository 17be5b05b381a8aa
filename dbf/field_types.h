#pragma once

namespace dbf {

// Whether a field of this type stores characters that may be compared and
// rewritten one byte at a time (C, N, F, D, L, ...). Memo, general and
// picture links, blobs, and the binary numbers, dates and flags of the
// FoxPro family are not: changing one byte of them corrupts the value.
bool StoresCharacters(char type);

}  // namespace dbf
