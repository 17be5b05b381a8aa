#include "cli/system.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>

namespace cli {

namespace {

volatile std::sig_atomic_t interruptRequested = 0;

extern "C" void RaiseInterruptFlag(int) { interruptRequested = 1; }

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::filesystem::path PathFromArgument(const std::string& argument) { return std::filesystem::path(argument); }

void PrepareConsole() {}

void TakeSignalsAsErrors() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

bool ErrorStreamIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::optional<size_t> OutputTerminalColumns() {
  if (isatty(STDOUT_FILENO) != 1) return std::nullopt;
  struct winsize size {};
  // A terminal that does not say its width (a serial line) is taken as the
  // classic 80 columns.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
  return size.ws_col;
}

void InstallInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = RaiseInterruptFlag;
  sigemptyset(&action.sa_mask);
  // Reads and writes under way go on: the walk itself notices the flag at
  // the next record boundary.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested() { return interruptRequested != 0; }

}  // namespace cli
