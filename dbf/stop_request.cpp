/*
 * Holds one probe for the whole process; while none is set, no stop is requested.
 */
#include "dbf/stop_request.h"

#include <atomic>

namespace dbf {
namespace {

std::atomic<bool (*)()> stopProbe{nullptr};

}  // namespace

void SetStopProbe(bool (*probe)()) { stopProbe.store(probe, std::memory_order_relaxed); }

bool StopRequested() {
  // Loaded once, so that the pointer tested is the one called.
  bool (*probe)() = stopProbe.load(std::memory_order_relaxed);
  return probe != nullptr && probe();
}

}  // namespace dbf
