#pragma once

#include <QByteArrayView>
#include <optional>

#include "platform/capabilities.h"

// The hint font Windows keeps as the value "StatusFont" of the key
// "Control Panel\Desktop\WindowMetrics" of the current user: a LOGFONTW of
// 92 bytes (height, width, escapement, orientation, weight as 32-bit
// integers; italic, underline, strike-out and five more bytes; a face name
// of 32 UTF-16 units). A shorter value reads as if padded with zeros; bytes
// past the structure are ignored.
inline constexpr qsizetype kStatusFontSize = 92;
StoredHintFont DecodeStatusFont(QByteArrayView value);

#ifdef _WIN32
// Reads the value from the registry; nothing when the key does not open or
// the value is missing or unreadable.
std::optional<StoredHintFont> ReadStatusFont();
#endif
