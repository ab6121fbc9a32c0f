/*
 * Tests SetUpVoucherGrid and AppendVoucherTotals. The first resets a grid to a single nine-column
 * header row with its title, stripes and widths, and the second adds a total row that sums the
 * amounts shown.
 */
#include "common/voucher_grid.h"

#include <gtest/gtest.h>

#include "grid/grid_model.h"

namespace common {
namespace {

TEST(VoucherGrid, SetUpGivesTheHeaderWithEachEditionsWidths) {
  grid::GridModel grid;
  grid.setRowCount(5);
  grid.setCellText(3, 2, QStringLiteral("旧"));
  // Passing widths sets the summary and account columns. Leaving them out, as the second call
  // does, gives 190 and 70.
  SetUpVoucherGrid(grid, {.summary = 180, .account = 80});
  // The earlier five rows and their text are dropped, leaving only the header.
  ASSERT_EQ(grid.rowCount(), 1);
  ASSERT_EQ(grid.columnCount(), 9);
  EXPECT_EQ(grid.cellText(0, 1), QStringLiteral("日   期"));
  EXPECT_EQ(grid.cellText(0, 2), QStringLiteral("摘   要"));
  EXPECT_EQ(grid.cellText(0, 8), QStringLiteral("行号"));
  EXPECT_EQ(grid.columnWidth(0), 0);
  EXPECT_EQ(grid.columnWidth(2), 180);
  EXPECT_EQ(grid.columnWidth(3), 80);
  EXPECT_EQ(grid.cellAlignment(0, 8), grid::AlignCentre);
  EXPECT_EQ(grid.printTitle(), QStringLiteral("记账凭证明细汇总"));
  EXPECT_EQ(grid.stripeSecond(), grid::StripeGreen);

  SetUpVoucherGrid(grid);
  EXPECT_EQ(grid.columnWidth(2), 190);
  EXPECT_EQ(grid.columnWidth(3), 70);
}

TEST(VoucherGrid, TotalsSumTheShownAmountsAndSkipEmptyRows) {
  grid::GridModel grid;
  SetUpVoucherGrid(grid);
  // Rows 3 and 4 stay empty. The totals skip them, and the total row is still appended after them
  // as row 5.
  grid.setRowCount(5);  // two lines, then two empty rows as the newer edition leaves them
  grid.setCellText(1, VoucherDebit, QStringLiteral("1,234.50"));
  grid.setCellText(2, VoucherDebit, QStringLiteral("65.50"));
  AppendVoucherTotals(grid);
  ASSERT_EQ(grid.rowCount(), 6);
  EXPECT_EQ(grid.cellText(5, VoucherDate), QStringLiteral("合      计"));
  EXPECT_EQ(grid.mergedBlock(5, 2).firstColumn, 1);
  // 1,234.50 + 65.50 = 1,300.00. A column with no amounts totals to "0.00" rather than blank.
  EXPECT_EQ(grid.cellText(5, VoucherDebit), QStringLiteral("1,300.00"));
  EXPECT_EQ(grid.cellText(5, VoucherCredit), QStringLiteral("0.00"));
  EXPECT_EQ(grid.cellAlignment(5, 1), grid::AlignLeft);
  EXPECT_EQ(grid.cellAlignment(5, VoucherCredit), grid::AlignRight);
}

}  // namespace
}  // namespace common
