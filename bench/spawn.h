#pragma once

#include <string>
#include <vector>

namespace bench {

// One run of another program, its output thrown away.
struct ProcessRun {
  double seconds = 0;  // wall clock, from the start to the end of the wait
  long peakKiB = 0;    // the child's peak resident memory
  int status = -1;     // its exit status; -1 when it could not start or did not exit
};

// Runs `argv` (argv[0] a path, not looked up) and waits for it.
ProcessRun Spawn(std::vector<std::string> argv);

}  // namespace bench
