#include "palvex/palvex_cross_year_ledger.h"

#include <cmath>

#include "common/ledger_rows.h"
#include "grid/grid_model.h"
#include "jet/connection.h"
#include "palvex/ledger_queries.h"
#include "palvex/palvex_install.h"
#include "text/ledger_text.h"

namespace palvex {

namespace {

enum Column { Year, Month, Day, Category, Number, Summary, Debit, Credit, Side, Balance };

constexpr common::LedgerColumns kLineColumns{Year, Summary, Debit, Balance, Side};

int appendRows(grid::GridModel& grid, int count) {
  return common::AppendLedgerRows(grid, count, kLineColumns);
}

int appendRow(grid::GridModel& grid) { return appendRows(grid, 1); }

}  // namespace

void PalvexCrossYearLedger::SetUpLedgerGrid(grid::GridModel& grid) {
  grid.setRowCount(1);
  grid.setColumnCount(10);
  grid.setFixedRows(1);
  const struct {
    const char* text;
    int width;
  } headers[] = {{"年", 40},     {"月", 25},      {"日", 25},      {"凭证字", 40},
                 {"凭证号", 40}, {"摘  要", 250}, {"借  方", 100}, {"贷  方", 100},
                 {"方向", 50},   {"余  额", 100}};
  for (int c = 0; c < 10; ++c) {
    grid.setCellText(0, c, QString::fromUtf8(headers[c].text));
    grid.setColumnWidth(c, headers[c].width);
  }
  grid.alignBlock(0, 0, 0, 9, grid::AlignCentre);
  grid.colourBlock(0, 0, 0, 9, grid::HeaderTeal);
  SetLedgerStripes(grid);
}

void PalvexCrossYearLedger::SetUpSearchGrid(grid::GridModel& grid) {
  grid.setColumnCount(2);
  grid.setRowCount(1);
  grid.setFixedRows(1);
  grid.setCellText(0, 0, QStringLiteral("科目编码"));
  grid.setCellText(0, 1, QStringLiteral("科目名称"));
  grid.setColumnWidth(0, 100);
  grid.setColumnWidth(1, 210);
  SetLedgerStripes(grid);
}

QString PalvexCrossYearLedger::BuildPalvexCrossYearLedger(const QString& folder, int startYear,
                                                          int endYear, const QString& code,
                                                          grid::GridModel& grid,
                                                          const Progress& progress) {
  grid.setRowCount(1);
  const int maximum = endYear - startYear;
  QString status;
  QString lastOpened;
  int position = 0;
  if (progress) progress(position, maximum, status);
  for (int year = startYear; year <= endYear; ++year) {
    const QString path = PalvexYearDatabasePath(installDir_, folder, QString::number(year));
    if (connection_.open(path, password_)) {
      lastOpened = connection_.path();
      status = QStringLiteral("正在载入 %1 年度 账面数据,请等待...").arg(year);
      if (progress) progress(position, maximum, status);
      appendYear(year, code, grid, [&] {
        if (progress) progress(position, maximum, status);
      });
    } else {
      // Never leave an earlier year's file behind a year that failed.
      connection_.close();
    }
    ++position;
    if (progress) progress(position, maximum, status);
  }
  return lastOpened;
}

void PalvexCrossYearLedger::appendYear(int year, const QString& code, grid::GridModel& grid,
                                       const std::function<void()>& monthDone) {
  const QString yearText = QString::number(year);
  const PalvexAccountTotals totals = ReadPalvexAccountTotals(connection_, code);
  const QString& word = totals.directionWord;
  const QString debitWord = QStringLiteral("借"), creditWord = QStringLiteral("贷");
  const bool knownSide = word == debitWord || word == creditWord;
  const QString opposite = text::OppositeDirection(word);
  VoucherCategoryLookup categories(connection_);

  // The side and amount the last row shows: lines continue from them, read
  // back from the shown amount (cents) as from the grid.
  QString side;
  double shown = 0;
  auto show = [&](int row, const QString& newSide, double balance) {
    side = newSide;
    shown = std::fabs(text::ShownAmount(balance));
    grid.setCellText(row, Side, side);
    grid.setCellText(row, Balance, GroupedAmountCell(balance));
  };

  int row = appendRow(grid);
  grid.setCellText(row, Year, yearText);
  grid.setCellText(row, Summary, QStringLiteral("上年结转"));
  show(row, text::BalanceDirection(totals.openingBalance, word), totals.openingBalance);
  double monthBalance = totals.openingBalance;

  for (int m = 1; m <= 12; ++m) {
    const std::vector<VoucherLine> lines = ReadPalvexVoucherLines(connection_, code, yearText, m);
    int lineRow = appendRows(grid, int(lines.size())) - 1;
    for (const VoucherLine& line : lines) {
      double lineBalance = !opposite.isEmpty() && side == opposite ? -shown : shown;
      if (word == debitWord) lineBalance += line.debit - line.credit;
      if (word == creditWord) lineBalance += line.credit - line.debit;
      row = ++lineRow;
      grid.setCellText(row, Year, yearText);
      grid.setCellText(row, Month, text::MonthCode(line.date.month()));
      grid.setCellText(row, Day, QString::number(line.date.day()));
      grid.setCellText(row, Category, categories.LookupVoucherCategory(line.voucherId));
      grid.setCellText(row, Number, line.voucherId.right(4));
      grid.setCellText(row, Summary, line.summary);
      grid.setCellText(row, Debit, GroupedLineCell(line.debit));
      grid.setCellText(row, Credit, GroupedLineCell(line.credit));
      show(row, text::BalanceDirection(lineBalance, word), std::fabs(lineBalance));
    }

    const double debit = totals.monthDebit[m], credit = totals.monthCredit[m];
    if (!text::IsZeroAmount(debit) || !text::IsZeroAmount(credit)) {
      row = appendRow(grid);
      grid.setCellText(row, Year, yearText);
      grid.setCellText(row, Month, text::MonthCode(m));
      grid.setCellText(row, Summary, QStringLiteral("本月合计"));
      grid.setCellText(row, Debit, GroupedLineCell(debit));
      grid.setCellText(row, Credit, GroupedLineCell(credit));
      if (word == debitWord) monthBalance += debit - credit;
      if (word == creditWord) monthBalance += credit - debit;
      show(row, text::BalanceDirection(monthBalance, word), std::fabs(monthBalance));
    }

    const CumulativeTotals cumulative = CumulativeTotalsOf(totals, m);
    if (!text::IsZeroAmount(cumulative.debit) || !text::IsZeroAmount(cumulative.credit)) {
      row = appendRow(grid);
      grid.setCellText(row, Year, yearText);
      grid.setCellText(row, Month, text::MonthCode(m));
      grid.setCellText(row, Summary, QStringLiteral("本月止累计"));
      grid.setCellText(row, Debit, GroupedLineCell(cumulative.debit));
      grid.setCellText(row, Credit, GroupedLineCell(cumulative.credit));
      show(row, knownSide ? side : QString(), std::fabs(monthBalance));
    }
    monthDone();
  }
}

}  // namespace palvex
