/*
 * Checks two escapers on hostile texts: sqlQuote wraps a text in single quotes and doubles each
 * quote inside, and likeLiteral doubles quotes and brackets %, _ and [ so they match literally.
 */
#include "text/sql_text.h"

#include <gtest/gtest.h>

// Lets gtest print QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace text {
namespace {

TEST(SqlTextTest, QuotesAndEscapesHostileTexts) {
  struct Case {
    QString value, quoted, like;
  } cases[] = {
      {"", "''", ""},
      {"1001", "'1001'", "1001"},
      {"O'Brien", "'O''Brien'", "O''Brien"},
      {"''", "''''''", "''''"},
      {"50%_off", "'50%_off'", "50[%][_]off"},
      {"[a-z]", "'[a-z]'", "[[]a-z]"},
      {"' or 1=1 --", "''' or 1=1 --'", "'' or 1=1 --"},
      {"收到'拨款'", "'收到''拨款'''", "收到''拨款''"},
      {"#2013-1-1#", "'#2013-1-1#'", "#2013-1-1#"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sqlQuote(c.value), c.quoted) << c.value.toStdString();
    EXPECT_EQ(likeLiteral(c.value), c.like) << c.value.toStdString();
  }
}

}  // namespace
}  // namespace text
