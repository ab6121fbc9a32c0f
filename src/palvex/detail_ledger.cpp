#include "palvex/detail_ledger.h"

#include <cmath>

#include "common/ledger_rows.h"
#include "grid/grid_model.h"
#include "jet/connection.h"
#include "text/ledger_text.h"

namespace palvex {

namespace {

enum Column { Month, Day, Category, Number, Summary, Debit, Credit, Side, Balance };

constexpr common::LedgerColumns kLineColumns{Month, Summary, Debit, Balance, Side};

int appendRows(grid::GridModel& grid, int count) {
  return common::AppendLedgerRows(grid, count, kLineColumns);
}

int appendRow(grid::GridModel& grid) { return appendRows(grid, 1); }

// The balance moved by a debit and a credit in the sense of the normal side;
// unchanged for a side word the package does not use.
double moved(double balance, double debit, double credit, const QString& word) {
  if (word == QStringLiteral("借")) return balance + debit - credit;
  if (word == QStringLiteral("贷")) return balance - debit + credit;
  return balance;
}

}  // namespace

void DetailLedger::SetUpLedgerGridHeader(grid::GridModel& grid, const QString& yearText) {
  grid.setRowCount(2);
  grid.setColumnCount(9);
  grid.setFixedRows(2);
  grid.mergeBlock(0, 0, 0, 1);
  grid.setCellText(0, 0, yearText + QStringLiteral("年"));
  grid.setCellText(1, 0, QStringLiteral("月"));
  grid.setCellText(1, 1, QStringLiteral("日"));
  grid.mergeBlock(0, 2, 0, 3);
  grid.setCellText(0, 2, QStringLiteral("凭 证"));
  grid.setCellText(1, 2, QStringLiteral("字"));
  grid.setCellText(1, 3, QStringLiteral("号"));
  const struct {
    int column;
    const char* text;
  } merged[] = {{Summary, "摘  要"},
                {Debit, "借  方"},
                {Credit, "贷  方"},
                {Side, "方向"},
                {Balance, "余  额"}};
  for (const auto& m : merged) {
    grid.mergeBlock(0, m.column, 1, m.column);
    grid.setCellText(0, m.column, QString::fromUtf8(m.text));
  }
  const int widths[] = {25, 25, 40, 40, 250, 100, 100, 40, 100};
  for (int c = 0; c < 9; ++c) grid.setColumnWidth(c, widths[c]);
  grid.alignBlock(0, 0, 1, 8, grid::AlignCentre);
  grid.colourBlock(0, 0, 1, 8, grid::HeaderTeal);
  grid.setPrintTitle(QStringLiteral("明 细 账"), QStringLiteral("宋体"), 12, 1);
  SetLedgerStripes(grid);
}

std::optional<PalvexAccount> DetailLedger::LookupAccount(const QString& code) {
  return FindPalvexAccount(connection_, code);
}

void DetailLedger::BuildDetailLedger(const QString& code, const QString& yearText,
                                     grid::GridModel& grid) {
  grid.setRowCount(2);
  const PalvexAccountTotals totals = ReadPalvexAccountTotals(connection_, code);
  const QString& word = totals.directionWord;
  VoucherCategoryLookup categories(connection_);

  int row = appendRow(grid);
  grid.setCellText(row, Month, QStringLiteral("01"));
  grid.setCellText(row, Summary, QStringLiteral("上年结转"));
  grid.setCellText(row, Balance, GroupedAmountCell(totals.openingBalance));
  grid.setCellText(row, Side, text::BalanceDirection(totals.openingBalance, word));
  double balance = totals.openingBalance;

  for (int m = 1; m <= 12; ++m) {
    // Each month's lines continue from the month rows' balance of the month before.
    double lineBalance = balance;
    const std::vector<VoucherLine> lines = ReadPalvexVoucherLines(connection_, code, yearText, m);
    row = appendRows(grid, int(lines.size())) - 1;
    for (const VoucherLine& line : lines) {
      ++row;
      grid.setCellText(row, Month, text::MonthCode(line.date.month()));
      grid.setCellText(row, Day, QString::number(line.date.day()));
      grid.setCellText(row, Category, categories.LookupVoucherCategory(line.voucherId));
      grid.setCellText(row, Number, line.voucherId.right(4));
      grid.setCellText(row, Summary, line.summary);
      grid.setCellText(row, Debit, GroupedLineCell(line.debit));
      grid.setCellText(row, Credit, GroupedLineCell(line.credit));
      lineBalance = moved(lineBalance, line.debit, line.credit, word);
      grid.setCellText(row, Side, text::BalanceDirection(lineBalance, word));
      grid.setCellText(row, Balance, GroupedAmountCell(std::fabs(lineBalance)));
    }

    const double debit = totals.monthDebit[m], credit = totals.monthCredit[m];
    row = appendRow(grid);
    grid.setCellText(row, Month, text::MonthCode(m));
    grid.setCellText(row, Summary, QStringLiteral("本月合计"));
    grid.setCellText(row, Debit, GroupedLineCell(debit));
    grid.setCellText(row, Credit, GroupedLineCell(credit));
    balance = moved(balance, debit, credit, word);
    const QString side = text::BalanceDirection(balance, word);
    grid.setCellText(row, Side, side);
    grid.setCellText(row, Balance, GroupedAmountCell(std::fabs(balance)));

    // Amounts are written grouped at once, and the months to date come from
    // the account's row already read.
    const CumulativeTotals cumulative = CumulativeTotalsOf(totals, m);
    row = appendRow(grid);
    grid.setCellText(row, Month, text::MonthCode(m));
    grid.setCellText(row, Summary, QStringLiteral("本月止累计"));
    grid.setCellText(row, Debit, GroupedLineCell(cumulative.debit));
    grid.setCellText(row, Credit, GroupedLineCell(cumulative.credit));
    grid.setCellText(row, Side, side);
    grid.setCellText(row, Balance, GroupedAmountCell(std::fabs(balance)));
  }
}

}  // namespace palvex
