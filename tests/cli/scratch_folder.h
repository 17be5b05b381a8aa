#pragma once

#include <filesystem>
#include <string>

namespace clitest {

// A fresh folder under the temporary directory, removed with everything in
// it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The whole content of a file.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace clitest
