/*
 * Decodes a little-endian binary font record into a height and a QFont. The input is first cut or
 * zero-padded to kStatusFontSize, so a short value reads as zeros in its missing part.
 */
#include "platform/status_font.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <algorithm>

namespace {

// Offsets in the structure.
constexpr qsizetype kHeightOffset = 0;
constexpr qsizetype kWeightOffset = 16;
constexpr qsizetype kItalicOffset = 20;
constexpr qsizetype kUnderlineOffset = 21;
constexpr qsizetype kStrikeOutOffset = 22;
constexpr qsizetype kFaceOffset = 28;
constexpr qsizetype kFaceUnits = 32;

}  // namespace

StoredHintFont DecodeStatusFont(QByteArrayView value) {
  QByteArray bytes(value.data(), std::min(value.size(), kStatusFontSize));
  bytes.append(kStatusFontSize - bytes.size(), '\0');
  const auto* data = reinterpret_cast<const uchar*>(bytes.constData());

  StoredHintFont stored;
  // Keeps the low 16 bits as a signed number: 0x0000FFF4 and 0xFFFFFFF4 both give -12.
  stored.height = static_cast<int16_t>(qFromLittleEndian<qint32>(data + kHeightOffset));
  // Both scales run from 100 (thin) to 900 (black); 0 is the default weight.
  const qint32 weight = qFromLittleEndian<qint32>(data + kWeightOffset);
  if (weight > 0) stored.face.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
  stored.face.setItalic(data[kItalicOffset] != 0);
  stored.face.setUnderline(data[kUnderlineOffset] != 0);
  stored.face.setStrikeOut(data[kStrikeOutOffset] != 0);

  QString face;
  // Stops at the first zero unit or after 32 units, so a name that fills the field needs no
  // terminator. An empty name leaves the font's default family.
  for (qsizetype i = 0; i < kFaceUnits; ++i) {
    const char16_t unit = qFromLittleEndian<quint16>(data + kFaceOffset + 2 * i);
    if (unit == 0) break;
    face.append(QChar(unit));
  }
  if (!face.isEmpty()) stored.face.setFamily(face);
  return stored;
}
