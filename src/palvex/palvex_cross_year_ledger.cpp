/*
 * Builds one account's ledger across a run of years of one set. For each year it opens that year's
 * file on the connection and appends a carry-over row. Then, for each month, it appends the
 * voucher lines, a month total row and a cumulative row, each with a direction and a running
 * balance. Rows go through a LedgerRowWriter: each month's rows are reserved in one append and
 * handed over with flush. The build returns the path of the last year that opened; if a later year
 * failed, the connection has been left closed.
 */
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

// The order matches the ten headers in SetUpLedgerGrid.
enum Column { Year, Month, Day, Category, Number, Summary, Debit, Credit, Side, Balance };

constexpr common::LedgerColumns kLineColumns{Year, Summary, Debit, Balance, Side};
// Where PalvexLineTexts puts the month, day, category word, voucher number and summary of each
// voucher line.
constexpr PalvexLineTexts::Columns kLineTexts{Month, Day, Category, Number, Summary};

}  // namespace

// Cuts the grid to one row before writing the header, so earlier result rows go.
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
  // 10 is both the number of headers and the number of Column values.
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
  // status stays empty until a year opens, so the first report carries no text.
  if (progress) progress(position, maximum, status);
  common::LedgerRowWriter rows(grid, kLineColumns);
  for (int year = startYear; year <= endYear; ++year) {
    const QString path = PalvexYearDatabasePath(installDir_, folder, QString::number(year));
    // Each year replaces the connection's file: for example, 2019 to 2021 opens three files in
    // turn.
    if (connection_.open(path, password_)) {
      lastOpened = connection_.path();
      status = QStringLiteral("正在载入 %1 年度 账面数据,请等待...").arg(year);
      if (progress) progress(position, maximum, status);
      // After each month the same position and status are reported again; position moves only once
      // a year is done.
      appendYear(year, code, rows, [&] {
        if (progress) progress(position, maximum, status);
      });
    } else {
      // A damaged year is named to the user; one not there is left out.
      connection_.noteFailure(connection_.lastError());
      // Never leave an earlier year's file behind a year that failed.
      connection_.close();
    }
    ++position;
    if (progress) progress(position, maximum, status);
  }
  // Empty when no year opened.
  return lastOpened;
}

void PalvexCrossYearLedger::appendYear(int year, const QString& code,
                                       common::LedgerRowWriter& rows,
                                       const std::function<void()>& monthDone) {
  const QString yearText = QString::number(year);
  // Each year's totals come from that year's own file; without a row the opening and every month
  // are 0 and the word is empty.
  const PalvexAccountTotals totals = ReadPalvexAccountTotals(connection_, code);
  const QString& word = totals.directionWord;
  const QString debitWord = QStringLiteral("借"), creditWord = QStringLiteral("贷");
  // Only a word of "借" or "贷" lets the cumulative rows show a direction.
  const bool knownSide = word == debitWord || word == creditWord;
  const QString opposite = text::OppositeDirection(word);
  VoucherCategoryLookup categories(connection_);
  PalvexLineTexts lineTexts(rows, categories, kLineTexts);
  // One buffer serves every grouped cell written in this year.
  text::AmountRoom room;
  // One shared year text serves every row of this year.
  const grid::GridModel::SharedText yearCell = rows.share(yearText);

  // The side and amount the last row shows: lines continue from them, read
  // back from the shown amount (cents) as from the grid.
  QString side;
  double shown = 0;
  auto show = [&](int row, const QString& newSide, double balance) {
    side = newSide;
    shown = std::fabs(text::ShownAmount(balance));
    rows.setText(row, Side, rows.share(side));
    rows.setText(row, Balance, GroupedAmountCell(balance, room));
  };

  int row = rows.append(1);
  rows.setText(row, Year, yearCell);
  rows.setText(row, Summary, rows.share(QStringLiteral("上年结转")));
  show(row, text::BalanceDirection(totals.openingBalance, word), totals.openingBalance);
  // Month totals carry their own running balance from the stored month figures, apart from the
  // line-by-line balance.
  double monthBalance = totals.openingBalance;

  jet::RecordSet lines(connection_);
  for (int m = 1; m <= 12; ++m) {
    const double debit = totals.monthDebit[m], credit = totals.monthCredit[m];
    const bool monthRow = !text::IsZeroAmount(debit) || !text::IsZeroAmount(credit);
    const CumulativeTotals cumulative = CumulativeTotalsOf(totals, m);
    // Once any month has figures, each later month gets a cumulative row even without activity:
    // with activity only in March, months 3 to 12 each get one and months 1 and 2 none.
    const bool cumulativeRow =
        !text::IsZeroAmount(cumulative.debit) || !text::IsZeroAmount(cumulative.credit);
    const std::optional<PalvexLineFields> fields =
        OpenPalvexVoucherLines(lines, code, yearText, m);
    // The month's lines and its total rows take their rows at once.
    const int lineCount = fields ? lines.recordCount() : 0;
    // row starts one before the first reserved row, because each write below increments it first.
    row = rows.append(lineCount + int(monthRow) + int(cumulativeRow)) - 1;
    rows.newLines();
    if (fields) {
      for (lines.first(); !lines.atEnd(); lines.next()) {
        const double lineDebit = lines.number(fields->debit);
        const double lineCredit = lines.number(fields->credit);
        // The carried amount is negative when the last side shown is the opposite word. For
        // example, with the word "借" and 500 last shown on "贷", the balance starts at -500, and a
        // debit line of 200 makes it -300.
        double lineBalance = !opposite.isEmpty() && side == opposite ? -shown : shown;
        if (word == debitWord) lineBalance += lineDebit - lineCredit;
        // With any other word, the line balance stays the carried amount.
        if (word == creditWord) lineBalance += lineCredit - lineDebit;
        ++row;
        rows.setText(row, Year, yearCell);
        lineTexts.write(row, lines, *fields);
        rows.setText(row, Debit, GroupedLineCell(lineDebit, room));
        rows.setText(row, Credit, GroupedLineCell(lineCredit, room));
        // The signed balance chooses the direction, while the cell shows its absolute value.
        show(row, text::BalanceDirection(lineBalance, word), std::fabs(lineBalance));
      }
    }
    // Closed each month before the next month reopens it, including when the open failed.
    lines.close();

    if (monthRow) {
      ++row;
      rows.setText(row, Year, yearCell);
      rows.setText(row, Month, rows.month(m));
      rows.setText(row, Summary, rows.share(QStringLiteral("本月合计")));
      rows.setText(row, Debit, GroupedLineCell(debit, room));
      rows.setText(row, Credit, GroupedLineCell(credit, room));
      if (word == debitWord) monthBalance += debit - credit;
      if (word == creditWord) monthBalance += credit - debit;
      show(row, text::BalanceDirection(monthBalance, word), std::fabs(monthBalance));
    }

    if (cumulativeRow) {
      ++row;
      rows.setText(row, Year, yearCell);
      rows.setText(row, Month, rows.month(m));
      rows.setText(row, Summary, rows.share(QStringLiteral("本月止累计")));
      rows.setText(row, Debit, GroupedLineCell(cumulative.debit, room));
      rows.setText(row, Credit, GroupedLineCell(cumulative.credit, room));
      // The cumulative row repeats the side last shown only when the word is known; its amount is
      // the month balance.
      show(row, knownSide ? side : QString(), std::fabs(monthBalance));
    }
    // Each month's rows are handed over before its progress report.
    rows.flush();
    monthDone();
  }
}

}  // namespace palvex
