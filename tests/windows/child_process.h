#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Other programs started as a Windows user's shell would: a UTF-16 command
// line, output gathered from files, every wait bounded.
namespace wintest {

struct ProgramResult {
  unsigned long exitCode = 0;
  bool timedOut = false;  // killed by us after the timeout
  std::string out;
  std::string err;
};

// One argument quoted so that CommandLineToArgvW gives it back unchanged.
std::wstring QuotedArgument(const std::wstring& argument);

// A program started in the background, its output going to two files of
// `scratch`; killed at destruction if it is still running.
class ChildProgram {
 public:
  ChildProgram(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
               const std::filesystem::path& scratch);
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  bool Started() const { return process_ != nullptr; }
  // Waits for the end, at most `timeoutMs`, and gathers what it wrote.
  ProgramResult Wait(unsigned long timeoutMs = 60000);

 private:
  std::filesystem::path outPath_;
  std::filesystem::path errPath_;
  void* process_ = nullptr;
  unsigned long startError_ = 0;
};

// Starts the program and waits for it.
ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
                         const std::filesystem::path& scratch);

// korvane-cli.exe of this build.
std::filesystem::path KorvaneCli();
// The helper that holds a table open from another process.
std::filesystem::path TableHolder();

}  // namespace wintest
