/*
 * Runs another program with CreateProcessW and gathers its exit code and output for the tests. The
 * constructor gives the child NUL as input and two files of the scratch folder as output and
 * error, then closes its own copies; Wait blocks until the end or the timeout and reads the files
 * back. The process handle is the state they share: null means not started or already waited for,
 * so one object gives one result.
 */
#include "tests/windows/child_process.h"

#include <windows.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace wintest {

namespace {

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// A file the child inherits as one of its standard handles.
HANDLE InheritableFile(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  // The TRUE makes the handle inheritable; without it the child would get a handle value that
  // means nothing in its own process.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::filesystem::path ThisProgramsFolder() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    // A path that does not fit is cut and the buffer's full size returned, so only a smaller
    // length proves the name whole; otherwise the buffer doubles: 260, 520, 1040.
    const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length < name.size()) {
      name.resize(length);
      return std::filesystem::path(name).parent_path();
    }
    name.resize(name.size() * 2);
  }
}

}  // namespace

std::wstring QuotedArgument(const std::wstring& argument) {
  // An empty argument must still be quoted, or it would vanish between two blanks.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal except before a quote, where each is doubled.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  quoted += L'"';
  return quoted;
}

ChildProgram::ChildProgram(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
                           const std::filesystem::path& scratch) {
  // Numbered per process, so that children sharing one scratch folder do not overwrite each
  // other's output: child-1.out, child-2.out.
  static std::atomic<int> started{0};
  const std::wstring stem = L"child-" + std::to_wstring(++started);
  outPath_ = scratch / (stem + L".out");
  errPath_ = scratch / (stem + L".err");

  // The program's own name comes first, since the child takes the first item of its command line
  // as argv[0].
  std::wstring commandLine = QuotedArgument(program.native());
  for (const std::wstring& argument : arguments) commandLine += L" " + QuotedArgument(argument);

  const HANDLE in = InheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
  const HANDLE out = InheritableFile(outPath_, GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE err = InheritableFile(errPath_, GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION info{};
  // No console window: the child's output goes to the files only. Wine has
  // been seen to fail a start now and then under load; a second try does.
  for (int attempt = 0; attempt < 3 && process_ == nullptr; ++attempt) {
    if (attempt > 0) ::Sleep(200);
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                         nullptr, &startup, &info)) {
      ::CloseHandle(info.hThread);
      process_ = info.hProcess;
    } else {
      startError_ = ::GetLastError();
    }
  }
  for (HANDLE handle : {in, out, err})
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
}

ChildProgram::~ChildProgram() {
  if (process_ == nullptr) return;
  ::TerminateProcess(process_, 255);
  ::WaitForSingleObject(process_, INFINITE);
  ::CloseHandle(process_);
}

ProgramResult ChildProgram::Wait(unsigned long timeoutMs) {
  ProgramResult result;
  if (process_ == nullptr)
    throw std::runtime_error("the program did not start: Windows error " + std::to_string(startError_));
  if (::WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) {
    // After the kill, the wait makes sure the process has really ended before its exit code and
    // files are read.
    result.timedOut = true;
    ::TerminateProcess(process_, 255);
    ::WaitForSingleObject(process_, INFINITE);
  }
  DWORD exitCode = 0;
  ::GetExitCodeProcess(process_, &exitCode);
  ::CloseHandle(process_);
  // Null tells the destructor that there is nothing left to kill or close.
  process_ = nullptr;
  result.exitCode = exitCode;
  result.out = ReadWhole(outPath_);
  result.err = ReadWhole(errPath_);
  return result;
}

ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
                         const std::filesystem::path& scratch) {
  ChildProgram child(program, arguments, scratch);
  return child.Wait();
}

std::filesystem::path KorvaneCli() {
  return (ThisProgramsFolder() / std::filesystem::path(KORVANE_CLI_FROM_TESTS)).lexically_normal();
}

std::filesystem::path TableHolder() {
  return (ThisProgramsFolder() / std::filesystem::path(KORVANE_HOLDER_FROM_TESTS)).lexically_normal();
}

}  // namespace wintest
