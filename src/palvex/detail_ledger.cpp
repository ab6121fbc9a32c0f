/*
 * Writes the detail ledger into a grid with two header rows. An opening row carried from the
 * previous year comes first. Then, for each of twelve months, it writes the account's voucher
 * lines with a running balance, a month-total row and a months-to-date row. Month rows advance the
 * balance by the totals read once for the account, so each month's lines start from that balance
 * rather than from the previous month's line sum.
 */
#include "palvex/detail_ledger.h"

#include <cmath>

#include "common/ledger_rows.h"
#include "grid/grid_model.h"
#include "jet/connection.h"
#include "text/ledger_text.h"

namespace palvex {

namespace {

// The grid's column order; kLineColumns and kLineTexts hand these indices to the row writer and
// the line-text writer.
enum Column { Month, Day, Category, Number, Summary, Debit, Credit, Side, Balance };

constexpr common::LedgerColumns kLineColumns{Month, Summary, Debit, Balance, Side};
constexpr PalvexLineTexts::Columns kLineTexts{Month, Day, Category, Number, Summary};

// The balance moved by a debit and a credit in the sense of the normal side;
// unchanged for a side word the package does not use.
double moved(double balance, double debit, double credit, const QString& word) {
  // For example, balance 100 with debit 30 and credit 10 gives 120 for a debit-side account and 80
  // for a credit-side one.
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
  // Cuts back to the two header rows so earlier ledger rows are dropped.
  grid.setRowCount(2);
  const PalvexAccountTotals totals = ReadPalvexAccountTotals(connection_, code);
  const QString& word = totals.directionWord;
  VoucherCategoryLookup categories(connection_);
  common::LedgerRowWriter rows(grid, kLineColumns);
  PalvexLineTexts lineTexts(rows, categories, kLineTexts);
  text::AmountRoom room;

  // append returns the index of its first new row. It is used directly here and minus one below,
  // so that each ++row lands on the next new row.
  int row = rows.append(1);
  rows.setText(row, Month, rows.month(1));
  rows.setText(row, Summary, rows.share(QStringLiteral("上年结转")));
  rows.setText(row, Balance, GroupedAmountCell(totals.openingBalance, room));
  rows.setText(row, Side, rows.share(text::BalanceDirection(totals.openingBalance, word)));
  double balance = totals.openingBalance;

  jet::RecordSet lines(connection_);
  for (int m = 1; m <= 12; ++m) {
    // Each month's lines continue from the month rows' balance of the month before.
    double lineBalance = balance;
    const std::optional<PalvexLineFields> fields =
        OpenPalvexVoucherLines(lines, code, yearText, m);
    // The month's lines and its two total rows take their rows at once.
    row = rows.append((fields ? lines.recordCount() : 0) + 2) - 1;
    rows.newLines();
    if (fields) {
      for (lines.first(); !lines.atEnd(); lines.next()) {
        const double debit = lines.number(fields->debit), credit = lines.number(fields->credit);
        ++row;
        lineTexts.write(row, lines, *fields);
        rows.setText(row, Debit, GroupedLineCell(debit, room));
        rows.setText(row, Credit, GroupedLineCell(credit, room));
        lineBalance = moved(lineBalance, debit, credit, word);
        rows.setText(row, Side, rows.share(text::BalanceDirection(lineBalance, word)));
        // Balances show as magnitudes; the side word in the Side column carries the direction.
        rows.setText(row, Balance, GroupedAmountCell(std::fabs(lineBalance), room));
      }
    }
    lines.close();

    // monthDebit and monthCredit are indexed by month, 1 to 12.
    const double debit = totals.monthDebit[m], credit = totals.monthCredit[m];
    ++row;
    rows.setText(row, Month, rows.month(m));
    rows.setText(row, Summary, rows.share(QStringLiteral("本月合计")));
    rows.setText(row, Debit, GroupedLineCell(debit, room));
    rows.setText(row, Credit, GroupedLineCell(credit, room));
    // The carried balance moves by the month totals, and that is also where the next month's lines
    // start.
    balance = moved(balance, debit, credit, word);
    const QString side = text::BalanceDirection(balance, word);
    rows.setText(row, Side, rows.share(side));
    rows.setText(row, Balance, GroupedAmountCell(std::fabs(balance), room));

    // Amounts are written grouped at once, and the months to date come from
    // the account's row already read.
    const CumulativeTotals cumulative = CumulativeTotalsOf(totals, m);
    ++row;
    rows.setText(row, Month, rows.month(m));
    rows.setText(row, Summary, rows.share(QStringLiteral("本月止累计")));
    rows.setText(row, Debit, GroupedLineCell(cumulative.debit, room));
    rows.setText(row, Credit, GroupedLineCell(cumulative.credit, room));
    // The months-to-date row repeats the month row's side and closing balance; only its debit and
    // credit are cumulative.
    rows.setText(row, Side, rows.share(side));
    rows.setText(row, Balance, GroupedAmountCell(std::fabs(balance), room));
  }
}

}  // namespace palvex
