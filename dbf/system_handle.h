#pragma once

#include <cstdint>
#include <utility>

namespace dbf {

// The one owner of a handle of the system (a descriptor on POSIX, a HANDLE
// on Windows): moved, never copied, and closed once, by Close or when it
// ends. Each file of the engine (the table's, a journal's) holds one.
class SystemHandle {
 public:
  SystemHandle() = default;
  explicit SystemHandle(intptr_t value) : value_(value) {}
  SystemHandle(SystemHandle&& other) noexcept : value_(std::exchange(other.value_, kNone)) {}
  SystemHandle& operator=(SystemHandle&& other) noexcept {
    if (this != &other) {
      Close();
      value_ = std::exchange(other.value_, kNone);
    }
    return *this;
  }
  SystemHandle(const SystemHandle&) = delete;
  SystemHandle& operator=(const SystemHandle&) = delete;
  ~SystemHandle() { Close(); }

  bool IsOpen() const { return value_ != kNone; }
  // The handle as the system's calls take it (Env's, and the platform
  // files' own).
  intptr_t Get() const { return value_; }
  // Closes the handle (close, CloseHandle; in env_*.cpp). Closing twice is
  // harmless.
  void Close();

 private:
  // No descriptor on POSIX; INVALID_HANDLE_VALUE on Windows.
  static constexpr intptr_t kNone = -1;
  intptr_t value_ = kNone;
};

}  // namespace dbf
