#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// Child processes for the tests: the command line, lock holders, a test body
// run again as another user. Every wait is bounded, so that a child that
// blocks shows as a timed-out result instead of a hung test.
namespace trust {

struct ProcessResult {
  int exitCode = -1;      // when it exited
  int signal = 0;         // when a signal ended it
  bool timedOut = false;  // killed by us after the timeout
  std::string out;
  std::string err;
};

struct ProcessRequest {
  std::vector<std::string> argv;
  std::vector<std::string> env;  // NAME=VALUE added to (or replacing in) ours
  std::chrono::milliseconds timeout{20000};
};

// Runs to the end (or the timeout) with empty standard input.
ProcessResult RunProcess(const ProcessRequest& request);

// A child that runs while the test acts on it: its standard input stays open
// until CloseInput, its output is gathered until it ends.
class Child {
 public:
  explicit Child(const ProcessRequest& request);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  // Whether the child has ended (it is not reaped: Finish still gives its
  // result).
  bool Ended() const;
  // Reads the child's standard output until it holds `text`; false when the
  // child ended or the timeout passed first.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout);
  void Signal(int signal);
  // Stops the child (SIGSTOP) and returns once every one of its threads is
  // stopped, so that none is still in the middle of a write; false when the
  // child ended first.
  bool Stop();
  void CloseInput();
  // Waits for the end (killing it after the timeout) and gives its result.
  ProcessResult Finish(std::chrono::milliseconds timeout = std::chrono::milliseconds(20000));

 private:
  void Pump(std::chrono::milliseconds timeout);
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::optional<int> status_;
  ProcessResult result_;
};

// Polls the byte at `offset` of `path` until it equals `value`; false when
// `child` ends or the timeout passes first. Reads through a descriptor of
// its own, which no lock of the engine's keeps out.
bool WaitForByte(const std::string& path, uint64_t offset, char value, const Child& child,
                 std::chrono::milliseconds timeout);

// The words to put before a command so that it runs as an unprivileged user
// (setpriv to nobody when we are root), an empty list when we are not root,
// or nothing when that cannot be done here.
std::optional<std::vector<std::string>> AsOtherUserPrefix();

// The path of this test program, to run one of its tests again in a child.
std::string SelfExecutable();

}  // namespace trust
