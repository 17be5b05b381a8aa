#include <gtest/gtest.h>

#include <QByteArray>
#include <QtEndian>

#include "platform/status_font.h"

namespace {

// A LOGFONTW as Windows stores it, face name and all.
QByteArray LogFont(qint32 height, qint32 weight, bool italic, bool underline, const QString& face) {
  QByteArray bytes(kStatusFontSize, '\0');
  auto* data = reinterpret_cast<uchar*>(bytes.data());
  qToLittleEndian<qint32>(height, data);
  qToLittleEndian<qint32>(weight, data + 16);
  data[20] = italic ? 1 : 0;
  data[21] = underline ? 1 : 0;
  for (qsizetype i = 0; i < face.size() && i < 31; ++i) qToLittleEndian<quint16>(face[i].unicode(), data + 28 + 2 * i);
  return bytes;
}

TEST(StatusFontTest, TheStoredStructureGivesFaceHeightAndStyle) {
  const StoredHintFont font = DecodeStatusFont(LogFont(-11, 700, true, false, QStringLiteral("Ségoe UI")));
  EXPECT_EQ(font.height, -11);
  EXPECT_EQ(font.face.family(), QStringLiteral("Ségoe UI"));
  EXPECT_EQ(font.face.weight(), QFont::Bold);
  EXPECT_TRUE(font.face.italic());
  EXPECT_FALSE(font.face.underline());
}

TEST(StatusFontTest, AShortValueReadsAsPaddedWithZerosAndALongOneIsCut) {
  // Height and weight only: no face, no style, the default weight.
  const StoredHintFont shortFont = DecodeStatusFont(LogFont(-9, 0, true, true, QStringLiteral("X")).left(20));
  EXPECT_EQ(shortFont.height, -9);
  EXPECT_EQ(shortFont.face.family(), QFont().family());
  EXPECT_EQ(shortFont.face.weight(), QFont::Normal);
  EXPECT_FALSE(shortFont.face.italic());

  EXPECT_EQ(DecodeStatusFont(QByteArray()).height, 0);

  // A face of 32 units without a terminator stops at the structure's end.
  QByteArray longValue = LogFont(-12, 400, false, false, QString(31, QChar(u'a'))) + QByteArray(8, 'b');
  longValue[kStatusFontSize - 2] = 'z';
  const StoredHintFont longFont = DecodeStatusFont(longValue);
  EXPECT_EQ(longFont.face.family(), QString(31, QChar(u'a')) + QChar(u'z'));
}

}  // namespace
