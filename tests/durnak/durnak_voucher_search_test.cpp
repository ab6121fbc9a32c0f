/*
 * Runs the voucher search of one year file into a grid model and checks the listing it writes: a
 * heading row, one row per voucher line in period order, two empty rows and a totals row. The
 * fixture holds an opening and four vouchers. One voucher line uses code 999, which the chart
 * lacks, and the summaries contain a percent sign, a quote and digits so keyword matching can be
 * checked literally. Search wraps a query whose months default to the whole year, and Listed reads
 * one column of the line rows only.
 */
#include "durnak/durnak_voucher_search.h"

#include <gtest/gtest.h>

#include "grid/grid_model.h"
#include "jet/connection.h"
#include "support/fixtures.h"

namespace durnak {
namespace {

using fixtures::DurnakInstall;

class DurnakVoucherSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install.addAccountSet("001", "机关");
    // Two vouchers are given explicit numbers, 12 and 123456; the other two are left unnumbered.
    install.addYear("001", 2013)
        .account("101", "现金")
        .account("501", "教育支出")
        .account("50101", "教材")
        .opening("101", 1000)
        .voucher({.date = QDate(2013, 3, 5),
                  .summary = "购买教材",
                  .lines = {{"50101", 1234.5}, {"101", 0, 1234.5}},
                  .number = 12})
        .voucher({.date = QDate(2013, 1, 10),
                  .summary = "工资发放",
                  .lines = {{"501", 65.5}, {"101", 0, 65.5}}})
        .voucher({.date = QDate(2013, 3, 20),
                  .summary = "教育经费 完成100%",
                  .lines = {{"501", 100}, {"999", 0, 100}},
                  .number = 123456})
        .voucher({.date = QDate(2013, 5, 2),
                  .summary = "退回O'Neil 1000",
                  .lines = {{"101", 7}, {"501", 0, 7}}});
    ASSERT_TRUE(install.write());
    ASSERT_TRUE(connection.open(install.root() + "/DBServer/Tz001/QMERP2013"));
  }

  DurnakVoucherSearchOutcome Search(const char* category, const char* keyword, int from = 1,
                                    int to = 12) {
    return DurnakVoucherSearch(connection)
        .RunDurnakVoucherQuery({QString::fromUtf8(category), QString::fromUtf8(keyword), from, to},
                               grid);
  }

  // Column of the listed lines, without the two empty rows and the totals.
  QStringList Listed(int column) const {
    QStringList cells;
    // Row 0 is the heading and the last three rows are the blanks and the totals, so r runs from 1
    // to rowCount - 4.
    for (int r = 1; r < grid.rowCount() - 3; ++r) cells << grid.cellText(r, column);
    return cells;
  }

  DurnakInstall install;
  jet::Connection connection;
  grid::GridModel grid;
};

TEST_F(DurnakVoucherSearchTest, ListsTheYearInPeriodOrderWithTwoEmptyRowsAndTotals) {
  const DurnakVoucherSearchOutcome outcome = Search("摘要", "");
  ASSERT_TRUE(outcome.listed);
  // Nine lines are the opening of 101 plus two lines for each of the four vouchers. Adding the
  // heading, two blanks and the totals gives 13 rows.
  ASSERT_EQ(outcome.lineCount, 9);
  ASSERT_EQ(grid.rowCount(), 13);
  EXPECT_EQ(grid.cellText(0, 2), "摘   要");
  EXPECT_EQ(grid.columnWidth(2), 180);
  EXPECT_EQ(grid.columnWidth(3), 80);
  // The opening entry is listed too; it has neither date nor voucher number.
  EXPECT_EQ(Listed(3),
            QStringList({"101", "501", "101", "50101", "101", "501", "999", "101", "501"}));
  EXPECT_EQ(grid.cellText(1, 1), "");
  EXPECT_EQ(grid.cellText(1, 2), "期初数");
  EXPECT_EQ(grid.cellText(1, 5), "1,000.00");
  EXPECT_EQ(grid.cellText(1, 7), "");
  EXPECT_EQ(grid.cellText(2, 1), "2013-01-10");
  EXPECT_EQ(grid.cellText(4, 4), "教材");
  EXPECT_EQ(grid.cellText(4, 5), "1,234.50");
  EXPECT_EQ(grid.cellText(4, 6), "");
  EXPECT_EQ(grid.cellText(4, 7), "2013.3：12#");
  EXPECT_EQ(grid.cellText(5, 8), "2");
  EXPECT_EQ(grid.cellText(6, 7), "2013.3：3456#");
  // A code the chart lacks has no name, not the name of the line above.
  EXPECT_EQ(grid.cellText(7, 4), "");
  for (int r : {10, 11})
    for (int c = 0; c < 9; ++c) EXPECT_EQ(grid.cellText(r, c), "") << r << "," << c;
  EXPECT_EQ(grid.cellText(12, 1), "合      计");
  // Debits add up to 1000 + 65.5 + 1234.5 + 100 + 7 = 2,407.00. Credits add up to 1234.5 + 65.5 +
  // 100 + 7 = 1,407.00.
  EXPECT_EQ(grid.cellText(12, 5), "2,407.00");
  EXPECT_EQ(grid.cellText(12, 6), "1,407.00");
  EXPECT_EQ(grid.cellAlignment(11, 5), grid::AlignRight);
}

TEST_F(DurnakVoucherSearchTest, SelectsByCategoryKeywordAndMonths) {
  // 科目号 501 also matches 50101, so 购买教材 appears once, for its 50101 line. 5_1 finds nothing
  // because the underscore is not a wildcard either.
  const struct {
    const char* category;
    const char* keyword;
    int from, to;
    QStringList summaries;
  } cases[] = {
      {"科目号", "501", 1, 12, {"工资发放", "购买教材", "教育经费 完成100%", "退回O'Neil 1000"}},
      {"科目号", "", 3, 3, {"购买教材", "购买教材", "教育经费 完成100%", "教育经费 完成100%"}},
      {"摘要", "教", 1, 12, {"购买教材", "购买教材", "教育经费 完成100%", "教育经费 完成100%"}},
      {"摘要", "教", 4, 12, {}},
      // Pattern characters and quotes in the keyword match themselves.
      {"摘要", "100%", 1, 12, {"教育经费 完成100%", "教育经费 完成100%"}},
      {"摘要", "O'", 1, 12, {"退回O'Neil 1000", "退回O'Neil 1000"}},
      {"科目号", "5_1", 1, 12, {}},
      // Blanks alone count as a keyword: every line with a summary.
      {"摘要", "  ", 5, 5, {"退回O'Neil 1000", "退回O'Neil 1000"}},
      // A range that ends before it starts lists nothing.
      {"摘要", "", 6, 3, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.category) + " [" + c.keyword + "] " + std::to_string(c.from) + "-" +
                 std::to_string(c.to));
    const DurnakVoucherSearchOutcome outcome = Search(c.category, c.keyword, c.from, c.to);
    EXPECT_TRUE(outcome.listed);
    EXPECT_EQ(outcome.lineCount, int(c.summaries.size()));
    // Each case refills the same grid, and its row count is the listed lines plus four.
    EXPECT_EQ(grid.rowCount(), int(c.summaries.size()) + 4);
    EXPECT_EQ(Listed(2), c.summaries);
  }
}

// Any category other than 摘要 or 科目号, including an empty one, is refused: listed is false and the
// grid is cut to one row.
TEST_F(DurnakVoucherSearchTest, OnlyTheTwoCategoriesSearch) {
  Search("摘要", "");
  for (const char* category : {"", "凭证号"}) {
    EXPECT_FALSE(Search(category, "x").listed);
    EXPECT_EQ(grid.rowCount(), 1);
  }
}

TEST(DurnakVoucherSearchNoYear, ListsNothing) {
  jet::Connection closed;
  grid::GridModel grid;
  const DurnakVoucherSearchOutcome outcome =
      DurnakVoucherSearch(closed).RunDurnakVoucherQuery({"摘要", "", 1, 12}, grid);
  // With a closed connection the search still lists, giving a heading, two blanks and totals of
  // 0.00.
  EXPECT_TRUE(outcome.listed);
  EXPECT_EQ(outcome.lineCount, 0);
  ASSERT_EQ(grid.rowCount(), 4);
  EXPECT_EQ(grid.cellText(3, 5), "0.00");
}


// A keyword and each line's account name follow the engine's letter case:
// letters of every script folded, width kept.
TEST(DurnakVoucherSearchLetterCaseTest, KeywordAndNamesIgnoreTheCaseOfEveryLetter) {
  DurnakInstall install;
  install.addAccountSet("001", "机关");
  install.addYear("001", 2013)
      .account("1É1", "大写")
      .account("AB1", "半角")
      .voucher({.date = QDate(2013, 7, 1),
                .summary = "CAFÉ 报销",
                .lines = {{"1é1", 1}, {"ＡＢ1", 0, 1}},
                .number = 1})
      .voucher({.date = QDate(2013, 7, 2),
                .summary = "cafe",
                .lines = {{"AB1", 2}, {"1É1", 0, 2}},
                .number = 2});
  ASSERT_TRUE(install.write());
  jet::Connection connection;
  ASSERT_TRUE(connection.open(install.root() + "/DBServer/Tz001/QMERP2013"));
  grid::GridModel grid;
  // CAFÉ matches café without regard to case, while cafe without the accent does not, so exactly
  // two lines are listed.
  const auto outcome = DurnakVoucherSearch(connection).RunDurnakVoucherQuery(
      {QStringLiteral("摘要"), QStringLiteral("café"), 7, 7}, grid);
  ASSERT_EQ(outcome.lineCount, 2);
  // The line's code 1é1 differs only in case from the chart's 1É1 and still gets its name. The
  // full-width ＡＢ1 gets none even though AB1 exists, because width is not folded.
  EXPECT_EQ(grid.cellText(1, 3), "1é1");
  EXPECT_EQ(grid.cellText(1, 4), "大写");
  EXPECT_EQ(grid.cellText(2, 3), "ＡＢ1");
  EXPECT_EQ(grid.cellText(2, 4), "");
}

}  // namespace
}  // namespace durnak
