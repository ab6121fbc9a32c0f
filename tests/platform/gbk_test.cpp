#include "platform/gbk.h"

#include <gtest/gtest.h>

#include <QStringList>

TEST(Gbk, RoundTripAndByteLengths) {
  const QString text = QStringLiteral("D:\\财务\\Acct 安装目录");
  const QByteArray bytes = platform::toGbk(text);
  EXPECT_EQ(bytes.size(), 9 + 6 * 2);  // one byte per ASCII character, two per Hanzi
  EXPECT_EQ(bytes.mid(3, 2), QByteArray("\xB2\xC6"));  // 财
  EXPECT_EQ(platform::fromGbk(bytes), text);
}

TEST(Gbk, UnconvertibleInputDoesNotLoseTheRest) {
  // Thai and a character outside the basic plane are not in GBK; a lone lead
  // byte is not a GBK character.
  EXPECT_EQ(platform::toGbk(QStringLiteral("aก😀b")), QByteArray("a??b"));
  EXPECT_EQ(platform::fromGbk(QByteArray("a\x81")), QStringLiteral("a\uFFFD"));
  EXPECT_EQ(platform::fromGbk({}), QString());
}

// GB18030 writes every GBK character as GBK does and holds every other one,
// so an install path in Korean, kana or with an emoji survives a save.
TEST(Gb18030, KeepsGbkBytesAndHoldsEveryOtherCharacter) {
  // Every two-byte GBK code, one per line, converted in one go.
  QByteArray codes;
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x40; trail <= 0xFE; ++trail)
      codes.append(char(lead)).append(char(trail)).append('\n');
  QStringList characters = platform::fromGbk(codes).split('\n');
  characters.removeLast();  // after the last line break
  QByteArray gbk;
  for (qsizetype i = 0; i < characters.size(); ++i) {
    if (characters[i].contains(QChar(0xFFFD))) continue;  // not a GBK code
    gbk += codes.mid(i * 3, 3);
  }
  characters.removeIf([](const QString& c) { return c.contains(QChar(0xFFFD)); });
  ASSERT_GT(gbk.size(), 21000 * 3);
  const QString all = characters.join('\n') + '\n';
  EXPECT_EQ(platform::toGb18030(all), gbk);
  EXPECT_EQ(platform::fromGb18030(gbk), all);

  for (const QString text : {QStringLiteral("D:\\회계\\장부"), QStringLiteral("D:\\かな\\カナ"),
                             QStringLiteral("D:\\账本😀"), QStringLiteral("aก€b")}) {
    const QByteArray bytes = platform::toGb18030(text);
    EXPECT_FALSE(bytes.contains('?')) << text.toStdString();
    EXPECT_EQ(platform::fromGb18030(bytes), text);
  }
  // Files a GBK writer left: its euro sign (0x80) reads as such, a stray
  // byte as U+FFFD without losing what follows.
  EXPECT_EQ(platform::fromGb18030(QByteArray("a\x80z")), QStringLiteral("a€z"));
  EXPECT_EQ(platform::fromGb18030(QByteArray("a\xFFz")), QStringLiteral("a\uFFFDz"));
  // An unpaired surrogate is the one thing no encoding holds.
  EXPECT_EQ(platform::toGb18030(QString(QChar(0xD800)) + "x"), QByteArray("?x"));
}
