#pragma once

#include <QString>
#include <string_view>

// Text stored in code page 1252 (ASCII, Western European letters above it).
// The five bytes that the code page leaves undefined stand for the control
// character of the same number, as the desktop's own conversion has it.
QString DecodeWindows1252(std::string_view bytes);

// Whether `bytes` is well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);
