/*
 * Makes a randomly named temporary folder that lasts as long as its object, and reads files back
 * whole.
 */
#include "scratch_folder.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace clitest {

ScratchFolder::ScratchFolder() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate =
        std::filesystem::temp_directory_path() / ("korvane-cli-" + std::to_string(random()));
    // False means a folder of that name exists already, so another number is drawn; other failures
    // throw.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no scratch folder could be made");
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Passing an error_code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace clitest
