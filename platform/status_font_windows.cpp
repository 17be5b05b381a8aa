/*
 * Reads the current user's StatusFont registry value and hands its bytes to DecodeStatusFont; a
 * failed registry call gives nullopt.
 */
#include <windows.h>

#include <QByteArray>

#include "platform/status_font.h"

std::optional<StoredHintFont> ReadStatusFont() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop\\WindowMetrics", 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS)
    return std::nullopt;
  // The size first: a value longer than the structure is still read.
  DWORD size = 0;
  LONG result = RegQueryValueExW(key, L"StatusFont", nullptr, nullptr, nullptr, &size);
  QByteArray value;
  if (result == ERROR_SUCCESS) {
    value.resize(static_cast<qsizetype>(size));
    result = RegQueryValueExW(key, L"StatusFont", nullptr, nullptr, reinterpret_cast<BYTE*>(value.data()), &size);
    // After a successful read, size is the number of bytes copied, so a value that shrank between
    // the two queries keeps no stale tail.
    value.resize(static_cast<qsizetype>(size));
  }
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return std::nullopt;
  return DecodeStatusFont(value);
}
