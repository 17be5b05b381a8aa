// Holds a table open for exclusive use from a process of its own, as a run of
// korvane-cli would, until told to let go:
//   korvane_windows_table_holder TABLE READY RELEASE
// It makes the file READY once the table is open, then closes the table and
// exits 0 when the file RELEASE appears (or after a minute). Exit 1: the open
// met the table in use; 2: any other refusal; 3: bad arguments.
#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "dbf/table.h"

int main() {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments == nullptr || count != 4) return 3;
  const std::filesystem::path table = arguments[1];
  const std::filesystem::path ready = arguments[2];
  const std::filesystem::path release = arguments[3];
  ::LocalFree(arguments);

  dbf::Context context = dbf::ProgramContext();
  auto opened = context.Open(table);
  if (!opened) {
    std::fprintf(stderr, "%s\n", opened.error().message.c_str());
    return opened.error().kind == dbf::ErrorKind::InUse ? 1 : 2;
  }
  std::ofstream(ready).put('1');
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!std::filesystem::exists(release) && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return opened->Close() ? 0 : 2;
}
