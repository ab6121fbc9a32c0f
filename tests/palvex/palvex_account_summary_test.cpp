/*
 * Checks the account summary grid and the bulk totals table against a small generated install. The
 * fixture writes one 2013 year database with a chart of accounts and month totals, then opens it.
 * Each test loads the grid and compares cell texts, widths and alignment. ExpectRows finds each
 * expected row by the code in column 0, so row order matters only where a test checks it directly.
 * The last test edits the written totals table, then requires the table read in one pass to match
 * the per-code statement for every code.
 */
#include "palvex/palvex_account_summary.h"

#include <gtest/gtest.h>

#include "grid/grid_model.h"
#include "jet/connection.h"
#include "palvex/ledger_queries.h"
#include "support/fixtures.h"

namespace palvex {
namespace {

using fixtures::PalvexInstall;

// Expected texts of one summary row in grid column order; an empty string expects a blank cell, as
// zero amounts show below.
struct Row {
  const char* code;
  const char* name;
  const char* direction;
  const char* opening;
  const char* debit;
  const char* credit;
  const char* closing;
};

// Row 0 is the header, so the search starts at 1; -1 means the code is not listed.
int RowOf(const grid::GridModel& grid, const QString& code) {
  for (int r = 1; r < grid.rowCount(); ++r)
    if (grid.cellText(r, 0) == code) return r;
  return -1;
}

void ExpectRows(const grid::GridModel& grid, std::initializer_list<Row> rows) {
  for (const Row& want : rows) {
    SCOPED_TRACE(want.code);
    const int r = RowOf(grid, QString::fromUtf8(want.code));
    // ASSERT in a void helper returns from ExpectRows, so a missing code stops every row after it
    // too.
    ASSERT_GT(r, 0);
    const char* cells[] = {want.code,  want.name,   want.direction, want.opening,
                           want.debit, want.credit, want.closing};
    // The column index is streamed so that a mismatch names its column.
    for (int c = 0; c < 7; ++c) EXPECT_EQ(grid.cellText(r, c), QString::fromUtf8(cells[c])) << c;
  }
}

class AccountSummaryTest : public ::testing::Test {
 protected:
  // "1'9" carries a quote, "301" has a direction word other than 借, "999" has no totals row, and
  // "101" has totals into April, so end month 3 and end month 12 give different results.
  void SetUp() override {
    install.addAccountSet("001", "机关");
    install.addYear("001", 2013)
        .account("101", "现金", "借", 1000.0)
        .account("10101", "备用金", "借", 0.0)
        .account("1'9", "引号", "借", 7.0)
        .account("201", "应缴款", "贷", 100.0)
        .account("301", "基金", "X", 50.0)
        .account("501", "支出", "借", 0.0)
        .account("999", "无汇总")
        .withoutTotalsRow("999")
        .monthTotals("101", 1, 100.0, 50.0)
        .monthTotals("101", 2, 200.0, 0.0)
        .monthTotals("101", 3, 0.0, 30.0)
        .monthTotals("101", 4, 1000.0, 0.0)
        .monthTotals("201", 1, 500.0, 20.0)
        .monthTotals("301", 1, 10.0, 0.0)
        .monthTotals("501", 2, 0.0, 75.5);
    ASSERT_TRUE(install.write());
    ASSERT_TRUE(connection.open(install.root() + "/TZ001/ZW2013.MDB", "QWZP"));
  }

  PalvexInstall install;
  jet::Connection connection;
  grid::GridModel grid;
};

TEST_F(AccountSummaryTest, HeaderAndWidths) {
  PalvexAccountSummary::SetUpPalvexSummaryGrid(grid);
  ASSERT_EQ(grid.rowCount(), 1);
  ASSERT_EQ(grid.columnCount(), 7);
  const char* headers[] = {"科目编码",       "科目名称",       "方向",    "期初余额",
                           "本期借方发生额", "本期贷方发生额", "期末余额"};
  const int widths[] = {100, 230, 40, 100, 100, 100, 100};
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(grid.cellText(0, c), QString::fromUtf8(headers[c])) << c;
    EXPECT_EQ(grid.columnWidth(c), widths[c]) << c;
  }
}

TEST_F(AccountSummaryTest, TotalsUpToTheEndMonthWithSignedClosings) {
  PalvexAccountSummary summary(connection);
  summary.LoadPalvexAccountSummary(3, grid);
  // The header plus seven accounts; "999" is listed even without a totals row.
  ASSERT_EQ(grid.rowCount(), 8);
  EXPECT_EQ(grid.cellText(1, 0), "1'9");  // chart order
  // 101: 1000 + (100+200+0) − (50+0+30) = 1,220. 201: 100 − 500 + 20 = −380. 301: 50 − 10 = 40.
  // 501: 0 − 75.5 = −75.50.
  ExpectRows(grid, {
                       // Months 1 to 3 only; April's debit is left out.
                       {"101", "现金", "借", "1,000.00", "300.00", "80.00", "1,220.00"},
                       {"10101", "备用金", "借", "", "", "", ""},
                       // The quoted code reads its own row.
                       {"1'9", "引号", "借", "7.00", "", "", "7.00"},
                       // Debit beyond opening plus credit on a credit account.
                       {"201", "应缴款", "贷", "100.00", "500.00", "20.00", "-380.00"},
                       // Any word but "借" closes the credit way.
                       {"301", "基金", "X", "50.00", "10.00", "", "40.00"},
                       {"501", "支出", "借", "", "", "75.50", "-75.50"},
                       {"999", "无汇总", "", "", "", "", ""},
                   });
  // The header is centred and the amount cells of the last row are right-aligned.
  EXPECT_EQ(grid.cellAlignment(0, 0), grid::AlignCentre);
  EXPECT_EQ(grid.cellAlignment(7, 3), grid::AlignRight);
  EXPECT_EQ(grid.cellAlignment(7, 6), grid::AlignRight);

  // Loading again into the same grid replaces the rows rather than adding to them; April's 1,000
  // debit makes 101 read 1,300 and 2,220.
  summary.LoadPalvexAccountSummary(12, grid);
  ASSERT_EQ(grid.rowCount(), 8);
  ExpectRows(grid, {{"101", "现金", "借", "1,000.00", "1,300.00", "80.00", "2,220.00"}});
}

TEST_F(AccountSummaryTest, NoDatabaseGivesTheHeaderOnly) {
  PalvexAccountSummary(connection).LoadPalvexAccountSummary(12, grid);
  connection.close();
  // After the close, the second load leaves only the header, so the rows from the first load are
  // cleared.
  PalvexAccountSummary(connection).LoadPalvexAccountSummary(12, grid);
  EXPECT_EQ(grid.rowCount(), 1);
  EXPECT_EQ(grid.cellText(1, 0), "");
}

// The chart's totals read at once give each code what its own statement
// gives: the first of two rows, a code in other letter case, no row at all.
TEST(PalvexAccountTotalsTable, AgreesWithTheStatementOfEachCode) {
  PalvexInstall install;
  install.addAccountSet("001", "机关");
  install.addYear("001", 2013)
      .account("101", "现金", "借", 1000.0)
      .account("A01", "字母", "贷", 5.0)
      .account("201", "应缴款", "贷", 100.0)
      .account("999", "无汇总")
      .withoutTotalsRow("999")
      .monthTotals("101", 3, 12.5, 2.25)
      .edit([](std::vector<jet::TableData>& tables) {
        for (auto& table : tables) {
          if (table.name != "T_KMHZ") continue;
          // Gives the index of the named column in the edited table.
          auto column = [&](const char* name) {
            size_t c = 0;
            while (table.columns[c].name != name) ++c;
            return c;
          };
          const size_t code = column("F_KMH");
          // A copy, so both new rows start from the first row's values without changing it.
          const auto first = table.rows.front();
          auto again = first;  // a second row of the first code: not counted
          again[column("F_NCY")] = 77.0;
          again[column("F_JHJ3")] = 77.0;
          again[column("F_NCFH")] = "贷";
          table.rows.push_back(again);
          auto nameless = first;  // a row without a code matches none
          nameless[code] = QVariant();
          // Inserted at the front so it is read before any row with a code.
          table.rows.insert(table.rows.begin(), nameless);
        }
      });
  ASSERT_TRUE(install.write());
  jet::Connection connection;
  ASSERT_TRUE(connection.open(install.root() + "/TZ001/ZW2013.MDB", "QWZP"));
  jet::RecordSet rows(connection);
  // Confirms that the file holds both rows for 101, the added one with opening 77, below 1000.
  ASSERT_TRUE(rows.open("select count(*),min(F_NCY) from T_KMHZ where F_KMH='101'"));
  ASSERT_EQ(rows.integer(0), 2);
  ASSERT_EQ(rows.number(1), 77.0);
  const PalvexAccountTotalsTable table(connection);
  // Duplicate, letters, other letter case, credit account, no totals row, empty, and "10", a
  // prefix of 101 that names no row.
  for (const char* code : {"101", "A01", "a01", "201", "999", "", "10"}) {
    SCOPED_TRACE(code);
    const PalvexAccountTotals want = ReadPalvexAccountTotals(connection, code);
    const PalvexAccountTotals got = table.totalsOf(code);
    EXPECT_EQ(got.found, want.found);
    EXPECT_EQ(got.directionWord, want.directionWord);
    EXPECT_EQ(got.openingBalance, want.openingBalance);
    EXPECT_EQ(got.monthDebit, want.monthDebit);
    EXPECT_EQ(got.monthCredit, want.monthCredit);
  }
  // "a01" finds A01: the lookup ignores letter case.
  EXPECT_TRUE(table.totalsOf("a01").found);
  // monthDebit is indexed by month number: month 3 holds 12.5.
  EXPECT_EQ(table.totalsOf("101").monthDebit[3], 12.5);
}

}  // namespace
}  // namespace palvex
