#pragma once

#include <cstdint>
#include <vector>

namespace dbf {

// Where the stretches of a pass over `reads` reads begin, in reads from the
// pass's first, when `threads` threads share them, each taking the next
// stretch whenever it is free. One stretch for one thread. Otherwise each
// stretch is a share of what is left after the ones before it (one part in
// twice the threads), at least one read: the stretches shrink towards the
// end, so that threads that run at different speeds (another program's
// load, a virtual machine's host) end together, none waiting long for the
// last stretch another took, while the first ones are long and few.
std::vector<int64_t> StretchStarts(int64_t reads, unsigned threads);

}  // namespace dbf
