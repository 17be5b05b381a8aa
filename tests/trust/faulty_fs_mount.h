#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/trust/process.h"

namespace trust {

// The tests' FUSE file system (faulty_fs.cpp) over `backing`, mounted at
// `mountPoint` while the object lives. Its files are opened without the
// kernel's cache, so that every read and write reaches it; it is told what
// to do through its control file `.panne`.
class FaultyFsMount {
 public:
  FaultyFsMount(const std::filesystem::path& backing, const std::filesystem::path& mountPoint,
                std::chrono::seconds lifetime);
  ~FaultyFsMount();
  FaultyFsMount(const FaultyFsMount&) = delete;
  FaultyFsMount& operator=(const FaultyFsMount&) = delete;

  bool Mounted() const;
  // Writes one command to the control file (a fault to plan, a cut, a reboot).
  void Send(const std::string& line) const;
  // What the control file reads back: the changes counted since the last command.
  int64_t Changes() const;

 private:
  std::filesystem::path mountPoint_;
  std::unique_ptr<Child> daemon_;
};

}  // namespace trust
