#pragma once

#include <QString>
#include <string>

// A digit list's text as the bytes the walk compares with a field's first
// byte: each character as its Latin-1 byte. A text holding a character
// outside Latin-1 gives no bytes, so it never matches and never replaces.
std::string DigitBytes(const QString& text);
