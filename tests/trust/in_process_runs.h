#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "dbf/prefix_walk.h"

// The runs the trust tests make in this process, where the engine's fault
// seam and its hook between blocks reach: the TEL field, old digit 0, new
// digit 7, in blocks of `blockBytes` (the engine's default unless set).
namespace trust {

dbf::PrefixWalkReport EngineRun(const std::filesystem::path& path, std::optional<size_t> blockBytes = {},
                                dbf::Env* env = nullptr);

// What korvane-cli's loop over its tables said.
struct CliOutcome {
  int status;
  std::string out, err;
};
CliOutcome InProcessCliRun(const std::filesystem::path& path, std::optional<size_t> blockBytes = {},
                           dbf::Env* env = nullptr);

}  // namespace trust
