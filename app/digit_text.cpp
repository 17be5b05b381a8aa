/*
 * Narrows each UTF-16 unit to one byte: « é » gives 0xE9, « € » empties the whole result.
 */
#include "app/digit_text.h"

std::string DigitBytes(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()));
  for (const QChar character : text) {
    if (character.unicode() > 0xFF) return {};
    bytes.push_back(static_cast<char>(character.unicode()));
  }
  return bytes;
}
