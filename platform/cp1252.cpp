#include "platform/cp1252.h"

#include "dbf/code_pages.h"
#include "dbf/utf8.h"

QString DecodeWindows1252(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (const char byte : bytes) {
    const auto code = static_cast<uint8_t>(byte);
    // The undefined bytes stand for the control character of their number.
    const char32_t codePoint = dbf::CodePointOf(code, 1252);
    text.append(QChar(static_cast<char16_t>(codePoint != 0 || code == 0 ? codePoint : code)));
  }
  return text;
}

bool IsValidUtf8(std::string_view bytes) { return dbf::StrictlyValidUtf8(bytes); }
