#include "text/text_between.h"

#include <gtest/gtest.h>

TEST(TextBetween, Cases) {
  struct Case {
    QString text, left;
    int count;
    QString right, result, textAfter;
  } cases[] = {
      {"{TZ001[单位名]", "{", 0, "[", "TZ001", "TZ001[单位名]"},
      {"abc]d", "[", 0, "]", "abc", "abc]d"},   // left missing
      {"{abc", "{", 0, "[", "", "abc"},         // right missing
      {"{a{b[c", "{", 2, "[", "b", "b[c"},      // cut twice
      {"{a{b[c", "{", 1, "[", "a{b", "a{b[c"},  // 1 cuts once
      {"{a{b[c", "{", -3, "[", "a{b", "a{b[c"},
      {"x<<ab>>", "<<", 0, ">>", "ab", "<ab>>"},  // piece after a two-byte delimiter
      {"{[x", "{", 0, "[", "", "[x"},             // nothing between
      {"前{账套一[单位]", "{", 0, "[", "账套一", "账套一[单位]"},  // positions are GBK bytes
  };
  for (auto c : cases) {
    QString text = c.text;
    EXPECT_EQ(text::TextBetween(text, c.left, c.count, c.right), c.result) << c.text.toStdString();
    EXPECT_EQ(text, c.textAfter) << c.text.toStdString();
  }
}

TEST(TextBetween, TwoByteCharacterDelimiter) {
  // The cut leaves the second byte of "【" in front; the piece starts after it.
  QString text = "账套【一】";
  EXPECT_EQ(text::TextBetween(text, "【", 0, "】"), "一");
}
