#pragma once

#include <filesystem>

#include "tests/support/scratch_dir.h"

// POSIX only: other users and the file system's immutable flag.
namespace test_support {

// A scratch folder that other users may enter and read, for a test that runs
// part of itself again as another user, and whose files may be made
// immutable: the flag is lifted before the folder is removed.
class SharedScratchDir : public ScratchDir {
 public:
  SharedScratchDir();
  ~SharedScratchDir();
};

// Sets or lifts the file system's immutable flag (chattr +i); false where
// the file system or the privileges do not allow it.
bool SetImmutable(const std::filesystem::path& path, bool immutable);

}  // namespace test_support
