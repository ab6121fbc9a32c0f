/*
 * Fills a four-column sheet from the t_gakm account table in three passes that BuildBalanceSheet
 * runs in order. The first lays out section titles and "code-name" items, the second writes each
 * item's closing balance up to the end month beside it, and the third totals each side in the last
 * row. The amount pass finds codes by re-reading the item texts, so it depends on the layout pass
 * having run first. The total pass in turn parses the amount texts the second pass wrote.
 */
#include "palvex/balance_sheet.h"

#include <algorithm>
#include <utility>

#include "grid/grid_model.h"
#include "jet/connection.h"
#include "palvex/ledger_queries.h"
#include "palvex/sql_values.h"
#include "text/ledger_text.h"

namespace palvex {

namespace {

// The left pair holds assets and expenditures, the right pair liabilities, net assets and revenue;
// ColumnCount is the number of columns.
enum Column { LeftItem, LeftAmount, RightItem, RightAmount, ColumnCount };

}  // namespace

void BalanceSheet::SetUpBalanceSheetGrid(grid::GridModel& grid) {
  grid.clear();
  grid.setRowCount(2);
  grid.setColumnCount(ColumnCount);
  grid.setFixedRows(1);
  grid.setFixedColumns(1);
  const struct {
    const char* text;
    int width;
  } headers[] = {{"项目", 250}, {"金额", 120}, {"项目", 250}, {"金额", 120}};
  for (int c = 0; c < ColumnCount; ++c) {
    grid.setCellText(0, c, QString::fromUtf8(headers[c].text));
    grid.setColumnWidth(c, headers[c].width);
  }
  grid.alignBlock(0, 0, 0, ColumnCount - 1, grid::AlignCentre);
  SetLedgerStripes(grid);
}

void BalanceSheet::BuildBalanceSheet(int endMonth, grid::GridModel& grid,
                                     const Progress& progress) {
  LayOutBalanceSheetRows(grid);
  FillBalanceSheetAmounts(endMonth, grid, progress);
  TotalTopLevelAccounts(grid);
}

int BalanceSheet::countAccounts(const QString& condition) {
  jet::RecordSet records(connection_);
  // The condition is pasted into the SQL, and a failed open counts as no accounts.
  if (!records.open("select F_KMH from t_gakm where " + condition + " order by F_KMH")) return 0;
  const int count = records.recordCount();
  records.close();
  return count;
}

// The accounts of one class, in code order, into rows firstRow + 1 onwards;
// returns how many there were.
int BalanceSheet::listAccounts(const QString& classDigit, grid::GridModel& grid, int column,
                               int firstRow) {
  jet::RecordSet records(connection_);
  if (!records.open("select F_KMH,F_KMM from t_gakm where F_KMH like " + PrefixPattern(classDigit) +
                    " order by F_KMH"))
    return 0;
  const int count = records.recordCount();
  records.first();
  // Writes one row per record, starting at firstRow + 1. For example, firstRow 1 and 3 records
  // fill rows 2 to 4.
  for (int i = 1; i <= count; ++i) {
    grid.setCellText(firstRow + i, column,
                     records.text(QStringLiteral("F_KMH")) + QLatin1Char('-') +
                         records.text(QStringLiteral("F_KMM")));
    records.next();
  }
  records.close();
  return count;
}

void BalanceSheet::LayOutBalanceSheetRows(grid::GridModel& grid) {
  // Cuts back to the header row first, so no item or amount from an earlier sheet survives the
  // resize.
  grid.setRowCount(1);
  const int left = countAccounts(QStringLiteral("(F_KMH like '1%' or F_KMH like '5%')"));
  const int right =
      countAccounts(QStringLiteral("(F_KMH like '2%' or F_KMH like '3%' or F_KMH like '4%')"));
  // Eight spare rows cover the titles, the blank separators and the total. For example, 20
  // right-side accounts give 28 rows: the right side's last account lands in row 25, row 26 stays
  // blank and row 27 is the total.
  grid.setRowCount(std::max(left, right) + 8);
  const int last = grid.rowCount() - 1;
  grid.alignBlock(1, LeftItem, last, RightAmount, grid::AlignLeft);
  grid.alignBlock(1, LeftAmount, last, LeftAmount, grid::AlignRight);
  grid.alignBlock(1, RightAmount, last, RightAmount, grid::AlignRight);

  grid.setCellText(1, LeftItem, QStringLiteral("一、资产类"));
  const int assets = listAccounts(QStringLiteral("1"), grid, LeftItem, 1);
  // Expenditures start two rows after the last asset, leaving one blank row. For example, 10
  // assets fill rows 2 to 11, row 12 is blank, the title is in row 13 and expenditures start at
  // row 14.
  grid.setCellText(assets + 3, LeftItem, QStringLiteral("五、支出类"));
  listAccounts(QStringLiteral("5"), grid, LeftItem, assets + 3);

  grid.setCellText(1, RightItem, QStringLiteral("二、负债类"));
  const int liabilities = listAccounts(QStringLiteral("2"), grid, RightItem, 1);
  grid.setCellText(liabilities + 3, RightItem, QStringLiteral("三、净资产类"));
  const int netAssets = listAccounts(QStringLiteral("3"), grid, RightItem, liabilities + 3);
  // Revenue's title follows the net-asset accounts with the same one-row gap.
  grid.setCellText(liabilities + netAssets + 5, RightItem, QStringLiteral("四、收入类"));
  listAccounts(QStringLiteral("4"), grid, RightItem, liabilities + netAssets + 5);
}

QString BalanceSheet::CodeOfItem(const QString& item) {
  const int dash = item.indexOf(QLatin1Char('-'));
  // For example, "1001-Cash" gives "1001". A section title has no '-' and gives an empty code.
  return dash < 0 ? QString() : item.left(dash);
}

void BalanceSheet::FillBalanceSheetAmounts(int endMonth, grid::GridModel& grid,
                                           const Progress& progress) {
  const int rows = grid.rowCount();
  const PalvexAccountTotalsTable table(connection_);
  for (const auto& [itemColumn, amountColumn] :
       {std::pair{LeftItem, LeftAmount}, std::pair{RightItem, RightAmount}}) {
    // Progress restarts for each side, so the bar runs from 0 to rows twice.
    if (progress) progress(0, rows);
    for (int r = 1; r < rows; ++r) {
      const QString code = CodeOfItem(grid.cellText(r, itemColumn));
      QString amount;
      // Only items whose code begins with a positive number look up a balance. Titles and blank
      // rows get an empty amount, which also clears any stale text.
      if (text::LeadingNumberText(code).toDouble() > text::AmountEpsilon) {
        const PalvexAccountTotals totals = table.totalsOf(code);
        const double closing = totals.found ? PeriodBalance(totals, endMonth).closing : 0.0;
        // An account missing from the totals table, or with a zero closing balance, stays blank
        // rather than showing zero.
        if (!text::IsZeroAmount(closing)) amount = text::GroupedAmountText(closing);
      }
      grid.setCellText(r, amountColumn, amount);
      if (progress) progress(r, rows);
    }
  }
  // Titles the last row on both sides; its amounts come from TotalTopLevelAccounts.
  if (rows > 1) {
    grid.setCellText(rows - 1, LeftItem, QStringLiteral("合   计"));
    grid.setCellText(rows - 1, RightItem, QStringLiteral("合   计"));
  }
}

void BalanceSheet::TotalTopLevelAccounts(grid::GridModel& grid) {
  const int last = grid.rowCount() - 1;
  if (last < 1) return;
  for (const auto& [itemColumn, amountColumn] :
       {std::pair{LeftItem, LeftAmount}, std::pair{RightItem, RightAmount}}) {
    double sum = 0;
    for (int r = 1; r < last; ++r) {
      // Only three-character codes count, so a sub-account such as 10101 is not added on top of
      // its parent 101. The last row itself is excluded.
      if (CodeOfItem(grid.cellText(r, itemColumn)).size() == 3)
        sum += text::ParseAmountText(grid.cellText(r, amountColumn));
    }
    // The sum is written even when it is zero, unlike the account amounts.
    grid.setCellText(last, amountColumn, text::GroupedAmountText(sum));
  }
}

}  // namespace palvex
