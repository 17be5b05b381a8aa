// File names on Windows: UTF-16 as the system keeps them.
#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "platform/file_names.h"

QString DisplayName(std::wstring_view name) {
  return QString::fromWCharArray(name.data(), static_cast<qsizetype>(name.size()));
}

bool HasHiddenAttribute(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // The failure value has all bits set and would pass the hidden test, so it is ruled out first; a
  // path that cannot be queried counts as not hidden.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

// Finds the UTF-16 form of a command line argument by splitting the process's command line again.
// The result is given only if it converts back to `narrow`, which guards against an index that
// means different arguments in the two lists.
std::optional<std::wstring> WideArgument(int index, const char* narrow) {
  int count = 0;
  const std::unique_ptr<LPWSTR, decltype(&LocalFree)> arguments(CommandLineToArgvW(GetCommandLineW(), &count),
                                                                &LocalFree);
  if (!arguments || index < 0 || index >= count || narrow == nullptr) return std::nullopt;
  const wchar_t* wide = arguments.get()[index];
  // The C library made argv with the ANSI code page's default conversion.
  const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  // The size includes the terminator: "ab" gives 3 and an empty argument 1, so 0 means failure.
  if (size <= 0) return std::nullopt;
  std::string ansi(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi.data(), size, nullptr, nullptr);
  ansi.resize(static_cast<size_t>(size - 1));
  if (ansi != narrow) return std::nullopt;
  return std::wstring(wide);
}
