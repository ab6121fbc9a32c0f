/*
 * Lays out the ledger grid's two header rows and fills it with one account's year: an opening row,
 * then for each month a month-total row and a total-since-January row. BuildGeneralLedger reads
 * the account's totals once through ReadPalvexAccountTotals and carries a running balance forward
 * month by month in the account's own direction. Amounts are grouped only after every row is
 * written. The header has to be set up first, because a build cuts the grid back to its first two
 * rows and appends below them.
 */
#include "palvex/general_ledger.h"

#include <cmath>

#include "grid/grid_model.h"
#include "jet/connection.h"
#include "text/ledger_text.h"

namespace palvex {

namespace {

// Column positions 0 to 8, in the same order as the header's nine columns.
enum Column { Month, Day, Category, Number, Summary, Debit, Credit, Side, Balance };

}  // namespace

void GeneralLedger::SetUpLedgerGridHeader(grid::GridModel& grid) {
  grid.setRowCount(2);
  grid.setColumnCount(9);
  grid.setFixedRows(2);
  // The top cell over month and day holds the year; the window overwrites (0,0) with the chosen
  // year.
  grid.mergeBlock(0, 0, 0, 1);
  grid.setCellText(0, 0, QStringLiteral("年"));
  grid.setCellText(1, 0, QStringLiteral("月"));
  grid.setColumnWidth(0, 25);
  grid.setCellText(1, 1, QStringLiteral("日"));
  grid.setColumnWidth(1, 25);
  grid.mergeBlock(0, 2, 1, 3);
  grid.setCellText(0, 2, QStringLiteral("凭 证"));
  grid.setCellText(1, 2, QStringLiteral("字"));
  grid.setColumnWidth(2, 40);
  grid.setCellText(1, 3, QStringLiteral("号"));
  grid.setColumnWidth(3, 40);
  // Columns whose single title spans both header rows.
  const struct {
    int column;
    const char* text;
    int width;
  } merged[] = {{Summary, "摘  要", 250},
                {Debit, "借  方", 100},
                {Credit, "贷  方", 100},
                {Side, "方向", 40},
                {Balance, "余  额", 100}};
  for (const auto& m : merged) {
    grid.mergeBlock(0, m.column, 1, m.column);
    grid.setCellText(0, m.column, QString::fromUtf8(m.text));
    grid.setColumnWidth(m.column, m.width);
  }
  grid.alignBlock(0, 0, 1, 8, grid::AlignCentre);
  grid.setPrintTitle(QStringLiteral("总账"), QStringLiteral("宋体"), 12, 1);
  SetLedgerStripes(grid);
}

std::optional<PalvexAccount> GeneralLedger::ResolveTypedCode(const QString& typed) {
  return FindPalvexAccountByPrefix(connection_, typed);
}

void GeneralLedger::BuildGeneralLedger(const QString& code, grid::GridModel& grid) {
  // Cutting back to the header rows makes each build replace the previous account's rows: 2 + 1 +
  // 12 × 2 = 27 rows in all.
  grid.setRowCount(2);
  const PalvexAccountTotals totals = ReadPalvexAccountTotals(connection_, code);
  const QString& word = totals.directionWord;
  const QString debitWord = QStringLiteral("借"), creditWord = QStringLiteral("贷");

  int row = grid.rowCount();
  grid.insertRow();
  grid.setCellText(row, Month, QStringLiteral("01"));
  grid.setCellText(row, Summary, QStringLiteral("上年结转"));
  grid.setCellText(row, Balance, text::AmountText(totals.openingBalance));
  // The opening row shows the side of the opening balance as read; later rows show the side of the
  // running balance.
  grid.setCellText(row, Side, text::BalanceDirection(totals.openingBalance, word));
  double balance = totals.openingBalance;

  for (int m = 1; m <= 12; ++m) {
    const double debit = totals.monthDebit[m], credit = totals.monthCredit[m];
    row = grid.rowCount();
    grid.insertRow();
    grid.setCellText(row, Month, text::MonthCode(m));
    grid.setCellText(row, Summary, QStringLiteral("本月合计"));
    grid.setCellText(row, Debit, text::LineAmountText(debit));
    grid.setCellText(row, Credit, text::LineAmountText(credit));
    // With any direction word other than these two, the balance stays at the opening figure all
    // year. Example: credit account, opening 500, month debit 100 and credit 300 gives 500 + 300 −
    // 100 = 700.
    if (word == debitWord) balance += debit - credit;
    if (word == creditWord) balance += credit - debit;
    grid.setCellText(row, Side, text::BalanceDirection(balance, word));
    // Only the magnitude is shown; the Side column carries which way it lies.
    grid.setCellText(row, Balance, text::AmountText(std::fabs(balance)));

    // Sums months 1 through m, so the December row holds the whole year's debit and credit.
    const CumulativeTotals cumulative = CumulativeTotalsOf(totals, m);
    // The since-January row ends at the same balance as the month row, so it repeats that row's
    // side and amount.
    const QString side = grid.cellText(row, Side);
    row = grid.rowCount();
    grid.insertRow();
    grid.setCellText(row, Month, text::MonthCode(m));
    grid.setCellText(row, Summary, QStringLiteral("本月止累计"));
    grid.setCellText(row, Debit, text::LineAmountText(cumulative.debit));
    grid.setCellText(row, Credit, text::LineAmountText(cumulative.credit));
    grid.setCellText(row, Side, side);
    grid.setCellText(row, Balance, text::AmountText(std::fabs(balance)));
  }

  // Grouping runs over the finished grid rather than per cell while writing.
  FormatAmountColumns(grid, {Debit, Credit, Balance});
  const int last = grid.rowCount() - 1;
  // Alignment starts at row 2, leaving the centred header untouched.
  grid.alignBlock(2, Month, last, Summary, grid::AlignLeft);
  grid.alignBlock(2, Debit, last, Balance, grid::AlignRight);
  grid.alignBlock(2, Side, last, Side, grid::AlignCentre);
}

}  // namespace palvex
