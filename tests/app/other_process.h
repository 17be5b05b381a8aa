#pragma once

#include <filesystem>

// Another program at the table, played by a child process that opens it
// through the engine for exclusive use, as the program itself does.

// Whether another process can open the table, and so take its lock, now.
bool AnotherProcessCanOpen(const std::filesystem::path& table);

// Another process holds the table open for the life of the object.
class HeldByAnotherProcess {
 public:
  explicit HeldByAnotherProcess(const std::filesystem::path& table);
  ~HeldByAnotherProcess();
  HeldByAnotherProcess(const HeldByAnotherProcess&) = delete;
  HeldByAnotherProcess& operator=(const HeldByAnotherProcess&) = delete;

  // Whether the child did open it.
  bool Holding() const { return holding_; }

 private:
  int pid_ = -1;
  int release_ = -1;  // closing it lets the child go
  bool holding_ = false;
};
