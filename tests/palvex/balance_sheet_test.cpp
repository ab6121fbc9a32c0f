/*
 * Tests BalanceSheet against a one-year install of seven accounts with a few month totals, opened
 * and given the sheet's four-column grid in SetUp. Each test builds or totals the sheet and
 * compares cell texts. ExpectSheet compares the whole body below the header, so extra rows fail as
 * surely as wrong text.
 */
#include "palvex/balance_sheet.h"

#include <gtest/gtest.h>

#include "grid/grid_model.h"
#include "jet/connection.h"
#include "support/fixtures.h"

namespace palvex {
namespace {

using fixtures::PalvexInstall;

using SheetRow = std::array<const char*, 4>;

void ExpectSheet(const grid::GridModel& grid, const std::vector<SheetRow>& rows) {
  // The +1 is the header row: rows[0] is compared with grid row 1, and any leftover row after the
  // last expected one fails here.
  ASSERT_EQ(grid.rowCount(), int(rows.size()) + 1);
  for (int r = 1; r <= int(rows.size()); ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(grid.cellText(r, c), QString::fromUtf8(rows[r - 1][c])) << r << "," << c;
}

class BalanceSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install.addAccountSet("001", "机关");
    // No expenditure accounts; one name carries a "-" of its own.
    install.addYear("001", 2013)
        .account("101", "现金", "借", 1000.0)
        .account("10101", "备用金", "借", 400.0)
        .account("102", "银行-基本户", "借", -1234.5)
        .account("201", "应缴款", "贷", 100.0)
        .account("301", "基金", "贷", 0.0)
        .account("302", "其他", "X", 10.0)
        .account("401", "收入")
        .withoutTotalsRow("401")
        .monthTotals("201", 1, 5.0, 20.0)
        .monthTotals("201", 2, 0.0, 30.0)
        .monthTotals("302", 1, 4.0, 0.0);
    // ASSERT in SetUp is fatal, so the test body does not run when the install cannot be written
    // or its year file opened.
    ASSERT_TRUE(install.write());
    ASSERT_TRUE(connection.open(install.root() + "/TZ001/ZW2013.MDB", "QWZP"));
    BalanceSheet::SetUpBalanceSheetGrid(grid);
  }

  PalvexInstall install;
  jet::Connection connection;
  grid::GridModel grid;
};

// The 201 figure is its 100 credit opening plus January's 20 credit less its 5 debit, 115; 302
// goes from 10 less 4 to 6, so the right total is 121. The left total is 1000 less 1234.5.
const std::vector<SheetRow> kJanuary = {
    {"一、资产类", "", "二、负债类", ""},
    {"101-现金", "1,000.00", "201-应缴款", "115.00"},
    {"10101-备用金", "400.00", "", ""},
    {"102-银行-基本户", "-1,234.50", "三、净资产类", ""},
    {"", "", "301-基金", ""},
    {"五、支出类", "", "302-其他", "6.00"},
    {"", "", "", ""},
    {"", "", "四、收入类", ""},
    {"", "", "401-收入", ""},
    {"", "", "", ""},
    // Only three-character codes count: 10101 is inside 101 already.
    {"合   计", "-234.50", "合   计", "121.00"},
};

TEST_F(BalanceSheetTest, HeaderRow) {
  ASSERT_EQ(grid.columnCount(), 4);
  EXPECT_EQ(grid.fixedRows(), 1);
  EXPECT_EQ(grid.fixedColumns(), 1);
  const char* headers[] = {"项目", "金额", "项目", "金额"};
  const int widths[] = {250, 120, 250, 120};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(grid.cellText(0, c), QString::fromUtf8(headers[c]));
    EXPECT_EQ(grid.columnWidth(c), widths[c]);
    EXPECT_EQ(grid.cellAlignment(0, c), grid::AlignCentre);
  }
}

TEST_F(BalanceSheetTest, SectionsAccountsAndTotalsAtTheEndMonth) {
  BalanceSheet(connection).BuildBalanceSheet(1, grid);
  ExpectSheet(grid, kJanuary);
  EXPECT_EQ(grid.cellAlignment(2, 0), grid::AlignLeft);
  EXPECT_EQ(grid.cellAlignment(2, 1), grid::AlignRight);
  EXPECT_EQ(grid.cellAlignment(11, 3), grid::AlignRight);

  // At month 12 February's 30 credit counts too: 100 + 20 + 30 - 5 = 145, and the right total is
  // 145 + 6 = 151.
  BalanceSheet(connection).BuildBalanceSheet(12, grid);
  EXPECT_EQ(grid.cellText(2, 3), "145.00");
  EXPECT_EQ(grid.cellText(11, 3), "151.00");
}

TEST_F(BalanceSheetTest, RebuildStartsFromTheHeaderRow) {
  // Stale amounts in 29 rows and an old account at row 20 must all be gone after the rebuild,
  // which ExpectSheet's row count and cell checks prove.
  grid.setRowCount(30);
  for (int r = 1; r < 30; ++r) grid.setCellText(r, 1, "9.99");
  grid.setCellText(20, 0, "101-旧");
  BalanceSheet(connection).BuildBalanceSheet(1, grid);
  ExpectSheet(grid, kJanuary);
}

TEST_F(BalanceSheetTest, TotalsAreWrittenWhenZero) {
  // The only amount is on a five-character code, which the totals skip, and 201-x has no amount.
  // Both totals are zero and must still be written in the last row.
  grid.setRowCount(4);
  grid.setCellText(1, 0, "10101-备用金");
  grid.setCellText(1, 1, "400.00");
  grid.setCellText(2, 2, "201-x");
  BalanceSheet::TotalTopLevelAccounts(grid);
  EXPECT_EQ(grid.cellText(3, 1), "0.00");
  EXPECT_EQ(grid.cellText(3, 3), "0.00");
}

}  // namespace
}  // namespace palvex
