#include "platform/gbk.h"

#include <gtest/gtest.h>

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
