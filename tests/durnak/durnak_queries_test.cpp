/*
 * Runs the chart queries against a single 2013 year file. They list accounts as
 * code-space-space-name texts, search by a code or name fragment, read a class's balance
 * direction, and turn a run of directions into debit and credit words.
 */
#include "durnak/durnak_queries.h"

#include <gtest/gtest.h>

#include "jet/connection.h"
#include "support/fixtures.h"

namespace durnak {
namespace {

TEST(DurnakQueries, ChartListSearchAndDirections) {
  fixtures::DurnakInstall install;
  install.addAccountSet("001", "机关");
  // Names containing a percent sign and a quote let the search be checked literally. Classes 1, 2
  // and 3 are given directions 0, 2 and 1.
  install.addYear("001", 2013)
      .account("1001", "现金")
      .account("100201", "工行 50%户")
      .account("2001", "借入款")
      .account("3001", "O'Neil 基金")
      .accountClass("1", 0)
      .accountClass("2", 2)
      .accountClass("3", 1);
  ASSERT_TRUE(install.write());
  jet::Connection connection;
  ASSERT_TRUE(connection.open(install.installDir() + "DBServer\\Tz001\\QMERP2013"));

  EXPECT_EQ(ListDurnakAccountTexts(connection),
            QStringList({"1001  现金", "100201  工行 50%户", "2001  借入款", "3001  O'Neil 基金"}));

  const struct {
    const char* text;
    QStringList codes;
  } searches[] = {{"100", {"1001", "100201"}}, {"借", {"2001"}},   {"50%", {"100201"}},
                  {"O'N", {"3001"}},           {"0%", {"100201"}}, {"zz", {}}};
  // Both codes and names are matched by fragment: 100 finds 1001 and 100201. The text 0% finds
  // only 100201, because the percent sign is taken literally.
  for (const auto& s : searches) {
    QStringList codes;
    for (const auto& hit : SearchDurnakAccounts(connection, QString::fromUtf8(s.text)))
      codes << hit.code;
    EXPECT_EQ(codes, s.codes) << s.text;
  }

  const struct {
    const char* code;
    std::optional<qint64> direction;
  } directions[] = {{"100201", 0},          {"2001", 2},        {"3001", 1},
                    {"5001", std::nullopt}, {"", std::nullopt}, {"'", std::nullopt}};
  // The direction follows the class named by the code's first character: 100201 goes to class 1
  // and gives 0. Class 5, an empty code, and a lone quote give no direction.
  for (const auto& d : directions)
    EXPECT_EQ(ReadDurnakClassDirection(connection, QString::fromUtf8(d.code)), d.direction)
        << d.code;

  // A run of rows: a class of neither side, or without a row, keeps the
  // word before it; none at first.
  DirectionWordRun words;
  // Direction 0 gives 借 and 2 gives 贷. Values 1 and 7, and a missing direction, repeat the
  // previous word, which starts out empty.
  EXPECT_EQ(words.next(1), "");
  EXPECT_EQ(words.next(std::nullopt), "");
  EXPECT_EQ(words.next(2), "贷");
  EXPECT_EQ(words.next(std::nullopt), "贷");
  EXPECT_EQ(words.next(7), "贷");
  EXPECT_EQ(words.next(0), "借");
}

}  // namespace
}  // namespace durnak
