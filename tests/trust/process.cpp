/*
 * Starts a command with its three standard streams on pipes, gathers what it prints and collects
 * its exit status. The constructor forks; Pump moves waiting output into result_, and both
 * WaitForOutput and Finish call it in their loops, so the child does not stall on a full pipe
 * while they wait. Finish reaps the child and sets status_, after which no signal is sent to that
 * process number, which the system may give to another process.
 */
#include "tests/trust/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

extern char** environ;

namespace trust {
namespace {

using Clock = std::chrono::steady_clock;

// Keyed by the text before '=', so a later entry replaces an earlier one: with PATH=/a in ours and
// PATH=/b in `extra`, the child gets PATH=/b alone.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
  std::map<std::string, std::string> byName;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    byName[text.substr(0, text.find('='))] = text;
  }
  for (const std::string& text : extra) byName[text.substr(0, text.find('='))] = text;
  std::vector<std::string> out;
  for (auto& [name, text] : byName) out.push_back(text);
  return out;
}

// The pointers lead into the strings' own buffers: `strings` must outlive them and stay unchanged
// until exec. The null at the end is how execvpe finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Expects a non-blocking descriptor: EAGAIN means nothing more for now and leaves it open. End of
// file or another error closes it and sets the caller's variable to -1, which the other methods
// read as "this stream is over".
void DrainInto(int& fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return;
    close(fd);
    fd = -1;
    return;
  }
}

}  // namespace

Child::Child(const ProcessRequest& request) {
  int inPipe[2], outPipe[2], errPipe[2];
  // Close-on-exec keeps the pipe ends out of the new program; dup2 makes copies without that flag,
  // so just the descriptors 0, 1 and 2 survive the exec.
  if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    std::abort();
  }
  std::vector<std::string> argv = request.argv;
  std::vector<std::string> env = MergedEnvironment(request.env);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envPointers = Pointers(env);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    execvpe(argvPointers[0], argvPointers.data(), envPointers.data());
    const std::string why = std::string("exec ") + argv[0] + ": " + std::strerror(errno) + "\n";
    (void)!write(2, why.data(), why.size());
    // _exit skips the exit handlers and stdio buffers copied from the test program by fork, which
    // would otherwise run or be written twice.
    _exit(127);
  }
  // The parent must drop its copies of the child's ends: while it held a write end, reading the
  // output would never reach end of file.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  in_ = inPipe[1];
  out_ = outPipe[0];
  err_ = errPipe[0];
  fcntl(out_, F_SETFL, O_NONBLOCK);
  fcntl(err_, F_SETFL, O_NONBLOCK);
}

Child::~Child() {
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    Finish();
  }
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

void Child::Pump(std::chrono::milliseconds timeout) {
  pollfd fds[2];
  nfds_t count = 0;
  if (out_ >= 0) fds[count++] = {out_, POLLIN, 0};
  if (err_ >= 0) fds[count++] = {err_, POLLIN, 0};
  if (count == 0) {
    // With both streams closed there is nothing to poll; the short sleep, at most 5 ms, keeps
    // Finish from spinning until the child can be reaped.
    usleep(static_cast<useconds_t>(std::min<int64_t>(timeout.count(), 5) * 1000));
    return;
  }
  poll(fds, count, static_cast<int>(timeout.count()));
  if (out_ >= 0) DrainInto(out_, result_.out);
  if (err_ >= 0) DrainInto(err_, result_.err);
}

bool Child::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // The search covers what was gathered by earlier calls too, and comes before the end-of-stream
  // check, so text in the last output still counts.
  while (result_.out.find(text) == std::string::npos) {
    if (out_ < 0 || Clock::now() >= deadline) return false;
    Pump(std::chrono::milliseconds(20));
  }
  return true;
}

bool Child::Ended() const {
  if (status_) return true;
  siginfo_t info{};
  // WNOWAIT leaves the child to be reaped by Finish. With WNOHANG, a child still running gives
  // success and si_pid 0, which is why `info` starts zeroed.
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
  return info.si_pid == pid_;
}

bool WaitForByte(const std::string& path, uint64_t offset, char value, const Child& child,
                 std::chrono::milliseconds timeout) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const auto deadline = Clock::now() + timeout;
  bool seen = false;
  for (uint64_t polls = 0; !seen && Clock::now() < deadline; ++polls) {
    char byte = 0;
    seen = pread(fd, &byte, 1, static_cast<off_t>(offset)) == 1 && byte == value;
    // Asking about the child costs a system call more, so it is done once in 64 polls to keep the
    // reads of the byte close together.
    if (!seen && polls % 64 == 0 && child.Ended()) break;
  }
  close(fd);
  return seen;
}

void Child::Signal(int signal) {
  if (!status_ && pid_ > 0) kill(pid_, signal);
}

bool Child::Stop() {
  Signal(SIGSTOP);
  // kill() returns before the threads on other cores have taken the signal;
  // a thread in a system call takes it only once the call returns.
  const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline && !Ended()) {
    bool allStopped = true;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
      std::ifstream stat(task.path() / "stat");
      std::string line;
      std::getline(stat, line);
      // The state follows the command's closing parenthesis.
      const size_t close = line.rfind(')');
      // The last parenthesis is sought because the command name may hold some itself. In "7 (cli)
      // T 1" it is at 6 and the state at 8. A thread that went away meanwhile gives an empty line
      // and is passed over.
      if (close == std::string::npos || close + 2 >= line.size()) continue;
      const char state = line[close + 2];
      if (state != 'T' && state != 't') allStopped = false;
    }
    // If the folder could not be read, the loop saw no thread and allStopped is still true;
    // `error` keeps that from passing for a stop.
    if (allStopped && !error) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

void Child::CloseInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

ProcessResult Child::Finish(std::chrono::milliseconds timeout) {
  if (status_) return result_;
  // A child that reads its input to the end would otherwise wait for more until the timeout.
  CloseInput();
  const auto deadline = Clock::now() + timeout;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    // The flag makes the kill happen once; the loop then goes on until waitpid has reaped the
    // child.
    if (Clock::now() >= deadline && !result_.timedOut) {
      result_.timedOut = true;
      kill(pid_, SIGKILL);
    }
    Pump(std::chrono::milliseconds(10));
  }
  // A grandchild may still hold the pipes: gather what came, briefly.
  const auto drainDeadline = Clock::now() + std::chrono::seconds(2);
  while ((out_ >= 0 || err_ >= 0) && Clock::now() < drainDeadline) Pump(std::chrono::milliseconds(10));
  status_ = status;
  if (WIFEXITED(status)) result_.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
  return result_;
}

ProcessResult RunProcess(const ProcessRequest& request) {
  Child child(request);
  return child.Finish(request.timeout);
}

std::optional<std::vector<std::string>> AsOtherUserPrefix() {
  if (geteuid() != 0) return std::vector<std::string>{};
  for (const char* dir : {"/usr/bin/setpriv", "/bin/setpriv"}) {
    if (access(dir, X_OK) == 0) {
      return std::vector<std::string>{dir, "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
    }
  }
  return std::nullopt;
}

std::string SelfExecutable() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

}  // namespace trust
