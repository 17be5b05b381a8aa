#include "cli/system.h"

#include <windows.h>
#include <shellapi.h>

#include <csignal>
#include <io.h>
#include <stdio.h>

namespace cli {

namespace {

volatile std::sig_atomic_t interruptRequested = 0;

// Console events arrive on a thread of their own; the flag is all they touch.
BOOL WINAPI RaiseInterruptFlag(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    interruptRequested = 1;
    return TRUE;
  }
  return FALSE;
}

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.pop_back();  // the terminator
  return out;
}

}  // namespace

// The narrow argv of Windows is in the ANSI code page and loses characters:
// the wide command line is the one to trust.
std::vector<std::string> CommandLineArguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide != nullptr && i < count; ++i) arguments.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

std::filesystem::path PathFromArgument(const std::string& argument) {
  return std::filesystem::path(std::u8string(argument.begin(), argument.end()));
}

void PrepareConsole() { SetConsoleOutputCP(CP_UTF8); }

bool ErrorStreamIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

void InstallInterruptHandlers() { SetConsoleCtrlHandler(RaiseInterruptFlag, TRUE); }

bool InterruptRequested() { return interruptRequested != 0; }

}  // namespace cli
