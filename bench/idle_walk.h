#pragma once

#include <filesystem>

namespace bench {

// The prefix walk of a directory table's TEL field in this process, the old
// digit the new one, with hooks that do nothing: what the engine costs
// without a program around it. False unless the walk completed.
bool IdleWalk(const std::filesystem::path& path);

}  // namespace bench
