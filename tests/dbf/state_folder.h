#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/scratch_dir.h"

namespace dbf_test {

// The variable that names the folder of the run journals on this system.
#ifdef _WIN32
inline constexpr const char* kStateVariable = "LOCALAPPDATA";
inline constexpr const char* kJournalFolderName = "Korvane";
#else
inline constexpr const char* kStateVariable = "XDG_STATE_HOME";
inline constexpr const char* kJournalFolderName = "korvane";
#endif

inline void SetVariable(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
  _putenv_s(name, value ? value->c_str() : "");
#else
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
#endif
}

inline std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// Points the journals at a scratch folder of their own for the life of the
// object, then gives the variable back.
class ScopedStateFolder {
 public:
  ScopedStateFolder() : previous_(Variable(kStateVariable)) { SetVariable(kStateVariable, state_.Path().string()); }
  ~ScopedStateFolder() { SetVariable(kStateVariable, previous_); }
  ScopedStateFolder(const ScopedStateFolder&) = delete;
  ScopedStateFolder& operator=(const ScopedStateFolder&) = delete;

  // Where the journals go.
  std::filesystem::path Journals() const { return state_.Path() / kJournalFolderName; }

 private:
  test_support::ScratchDir state_;
  std::optional<std::string> previous_;
};

}  // namespace dbf_test
