/*
 * Builds the account summary grid in two steps. The first empties the grid to its seven-column
 * header, then lists every code and name of t_gakm into rows 1 onward. The second reads every
 * T_KMHZ row once and, for each listed row, writes the direction, opening balance, debit and
 * credit up to the end month, and the closing balance. The fill step takes its codes back from the
 * grid's Code column, so it fills only rows already listed. Each step reports progress from 0
 * again.
 */
#include "palvex/palvex_account_summary.h"

#include "grid/grid_model.h"
#include "jet/connection.h"
#include "palvex/ledger_queries.h"
#include "text/ledger_text.h"

namespace palvex {

namespace {

// The order here is the header order below; ColumnCount sizes the grid and bounds the header loop,
// so a new column needs its header entry as well.
enum Column { Code, Name, Direction, Opening, Debit, Credit, Closing, ColumnCount };

// Blank when the amount counts as zero; the sign stays.
QString SummaryAmountText(double amount) {
  // A zero amount leaves the cell empty instead of showing a figure.
  return text::IsZeroAmount(amount) ? QString() : text::GroupedAmountText(amount);
}

}  // namespace

void PalvexAccountSummary::SetUpPalvexSummaryGrid(grid::GridModel& grid) {
  grid.clear();
  grid.setRowCount(1);
  grid.setColumnCount(ColumnCount);
  grid.setFixedRows(1);
  const struct {
    const char* text;
    int width;
  } headers[] = {{"科目编码", 100}, {"科目名称", 230},       {"方向", 40},
                 {"期初余额", 100}, {"本期借方发生额", 100}, {"本期贷方发生额", 100},
                 {"期末余额", 100}};
  // headers holds exactly ColumnCount entries and is indexed by column.
  for (int c = 0; c < ColumnCount; ++c) {
    grid.setCellText(0, c, QString::fromUtf8(headers[c].text));
    grid.setColumnWidth(c, headers[c].width);
  }
  SetLedgerStripes(grid);
}

void PalvexAccountSummary::LoadPalvexAccountSummary(int endMonth, grid::GridModel& grid,
                                                    const Progress& progress) {
  SetUpPalvexSummaryGrid(grid);
  jet::RecordSet records(connection_);
  // If the chart cannot be read, the grid keeps only its header and the totals step finds no rows
  // to fill.
  if (records.open(QStringLiteral("select F_KMH,F_KMM from t_gakm order by F_KMH"))) {
    // count both sizes the grid (one row per account plus the header) and is the progress maximum;
    // rows are filled by stepping through the records.
    const int count = records.recordCount();
    if (progress) progress(0, count);
    records.first();
    grid.setRowCount(count + 1);
    for (int i = 0; i < count; ++i) {
      grid.setCellText(i + 1, Code, records.text(QStringLiteral("F_KMH")));
      grid.setCellText(i + 1, Name, records.text(QStringLiteral("F_KMM")));
      records.next();
      if (progress) progress(i + 1, count);
    }
    records.close();
  }
  // Runs even when the listing failed; with only the header row its loop does nothing.
  FillAccountSummaryTotals(endMonth, grid, progress);
  grid.alignBlock(0, 0, 0, ColumnCount - 1, grid::AlignCentre);
  // Data rows are right-aligned only when at least one account row exists.
  if (grid.rowCount() > 1)
    grid.alignBlock(1, Opening, grid.rowCount() - 1, Closing, grid::AlignRight);
}

void PalvexAccountSummary::FillAccountSummaryTotals(int endMonth, grid::GridModel& grid,
                                                    const Progress& progress) {
  // rows includes the header, so the loop starts at 1 and the last report is rows - 1 of rows.
  const int rows = grid.rowCount();
  if (progress) progress(0, rows);
  // One read of the whole T_KMHZ table serves every row, instead of one statement per account.
  const PalvexAccountTotalsTable table(connection_);
  for (int r = 1; r < rows; ++r) {
    // Looked up by the code text exactly as it stands in the grid.
    const PalvexAccountTotals totals = table.totalsOf(grid.cellText(r, Code));
    // Without a row every cell is blank, whatever the row held before.
    const PalvexPeriodBalance period =
        totals.found ? PeriodBalance(totals, endMonth) : PalvexPeriodBalance{};
    // An account without a row gets an empty direction.
    grid.setCellText(r, Direction, totals.directionWord);
    grid.setCellText(r, Opening, SummaryAmountText(totals.openingBalance));
    grid.setCellText(r, Debit, SummaryAmountText(period.debit));
    grid.setCellText(r, Credit, SummaryAmountText(period.credit));
    grid.setCellText(r, Closing, SummaryAmountText(period.closing));
    if (progress) progress(r, rows);
  }
}

}  // namespace palvex
