// korvane-cli's contact with Windows: arguments read as UTF-16 and carried as
// UTF-8, a console told to show UTF-8, and console control events raising
// the interrupt flag.
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "cli/system.h"

namespace cli {

namespace {

// Console events arrive on a thread of their own, hence an atomic.
std::atomic<bool> interruptRequested{false};

// Closing the console, logging off or shutting down ends the process as soon
// as the handler returns, and the system waits about five seconds for it.
// The handler keeps the process alive that long less a margin, so that the
// run stops at a record boundary and closes its table before main returns.
constexpr DWORD kGraceBeforeForcedEnd = 4000;

BOOL WINAPI RaiseInterruptFlag(DWORD event) {
  interruptRequested.store(true);
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) ::Sleep(kGraceBeforeForcedEnd);
  return TRUE;
}

UINT outputCodePageAtStart = 0;

// The console outlives the program: it gets back the code page it had.
void RestoreConsoleCodePage() { ::SetConsoleOutputCP(outputCodePageAtStart); }

std::string Utf8FromWide(const wchar_t* wide) {
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string utf8(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), length, nullptr, nullptr);
  utf8.pop_back();  // the terminating NUL
  return utf8;
}

}  // namespace

// The narrow argv of a Windows program holds the names in the ANSI code
// page, which cannot spell every name; the UTF-16 command line can.
std::vector<std::string> CommandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

std::filesystem::path PathFromArgument(const std::string& argument) {
  return std::filesystem::path(std::u8string(argument.begin(), argument.end()));
}

void PrepareConsole() {
  const UINT current = ::GetConsoleOutputCP();
  if (current != 0 && current != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
    outputCodePageAtStart = current;
    std::atexit(RestoreConsoleCodePage);
  }
  // Text goes out as written, line ends included, as on every other system:
  // the bytes of a redirected output do not depend on where it was made.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// A console, not merely a character device: NUL is one too, and _isatty
// says yes to it.
// Windows has neither signal: its writes already fail with an error.
void TakeSignalsAsErrors() {}

bool ErrorStreamIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

std::optional<size_t> OutputTerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info) == 0) return std::nullopt;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? static_cast<size_t>(columns) : 80;
}

void InstallInterruptHandlers() { ::SetConsoleCtrlHandler(RaiseInterruptFlag, TRUE); }

bool InterruptRequested() { return interruptRequested.load(); }

}  // namespace cli
