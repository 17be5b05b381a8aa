/*
 * Runs the prefix walk over TEL, taking both digits from a hook, and reduces its report to
 * completed or not.
 */
#include "bench/idle_walk.h"

#include "dbf/prefix_walk.h"

namespace bench {

bool IdleWalk(const std::filesystem::path& path) {
  dbf::PrefixWalkHooks hooks;
  hooks.digits = [] { return dbf::PrefixDigits{"0", "0"}; };
  hooks.started = [](int64_t) {};
  hooks.afterRecord = [](int64_t) { return true; };
  return dbf::RunPrefixWalk({path, "TEL", false}, hooks).end == dbf::WalkEnd::Completed;
}

}  // namespace bench
