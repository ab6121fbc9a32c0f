/*
 * Builds the detail ledger of one account prefix across a range of years on a connection it is
 * given, opening each year's database in turn. For each year it reads an opening balance, writes
 * an opening row, then each month's voucher lines with a running balance and, for months with
 * movement, a month total and a year-to-date total. The running balance is carried as the grid's
 * text reads it back, so each row follows from the row above it. A DirectionWordRun carries the
 * account's side word from year to year, and the Progress callback is told after each year and
 * each month.
 */
#include "durnak/durnak_cross_year_ledger.h"

#include <cmath>

#include "common/ledger_rows.h"
#include "durnak/durnak_install.h"
#include "durnak/durnak_queries.h"
#include "grid/grid_model.h"
#include "jet/connection.h"
#include "text/ledger_text.h"
#include "text/sql_text.h"

namespace durnak {

namespace {

// Grid column indexes, in the order of the header table in SetUpLedgerGrid; Signed is the hidden
// width-0 column.
enum Column { Year, Month, Day, Word, Number, Summary, Debit, Credit, Side, Balance, Signed };

constexpr common::LedgerColumns kLineColumns{Year, Summary, Debit, Balance, Side};

// A LIKE prefix: code "1002" becomes "'" + likeLiteral("1002") + "%'", matching 1002 and every
// code that starts with it.
QString prefixPattern(const QString& code) {
  return QLatin1Char('\'') + text::likeLiteral(code) + QStringLiteral("%'");
}

// A zero amount gives an empty view, so its cell stays blank rather than showing 0.
QStringView lineAmount(double x, text::AmountRoom& room) {
  return text::IsZeroAmount(x) ? QStringView() : text::GroupedAmountText(x, room);
}

}  // namespace

void DurnakCrossYearLedger::SetUpLedgerGrid(grid::GridModel& grid) {
  // Keeps only the header row; the data rows are dropped.
  grid.setRowCount(1);
  grid.setColumnCount(11);
  grid.setFixedRows(1);
  const struct {
    const char* text;
    int width;
  } headers[] = {{"年", 35},     {"月", 25},      {"日", 25},      {"凭证字", 45},
                 {"凭证号", 40}, {"摘  要", 230}, {"借  方", 110}, {"贷  方", 110},
                 {"方向", 50},   {"余  额", 110}, {"余  额", 0}};
  for (int c = 0; c < 11; ++c) {
    grid.setCellText(0, c, QString::fromUtf8(headers[c].text));
    grid.setColumnWidth(c, headers[c].width);
  }
  // Column 9 is the last one centred; the teal runs on over the hidden column 10.
  grid.alignBlock(0, 0, 0, 9, grid::AlignCentre);
  grid.colourBlock(0, 0, 0, 10, grid::HeaderTeal);
  grid.setRowStripes(1, grid::White, grid::StripeGreen);
}

void DurnakCrossYearLedger::SetUpSearchGrid(grid::GridModel& grid) {
  grid.setColumnCount(2);
  grid.setRowCount(1);
  grid.setFixedRows(1);
  grid.setCellText(0, 0, QStringLiteral("科目编码"));
  grid.setCellText(0, 1, QStringLiteral("科目名称"));
  grid.setColumnWidth(0, 100);
  grid.setColumnWidth(1, 210);
  grid.setRowStripes(1, grid::White, grid::StripeGreen);
}

QString DurnakCrossYearLedger::BuildDurnakCrossYearLedger(const QString& set, int startYear,
                                                          int endYear, const QString& code,
                                                          grid::GridModel& grid,
                                                          const Progress& progress) {
  // Cut back to the header, so every call rebuilds the ledger from nothing.
  grid.setRowCount(1);
  // Years 2019 to 2021 give a maximum of 2.
  const int maximum = endYear - startYear;
  QString status;
  QString lastOpened;
  int position = 0;
  // Told once before any year opens, with an empty status.
  if (progress) progress(position, maximum, status);
  // An account's side does not change between years: a year whose class
  // names no side keeps the word of the year before.
  DirectionWordRun words;
  common::LedgerRowWriter rows(grid, kLineColumns);
  for (int year = startYear; year <= endYear; ++year) {
    if (connection_.open(DurnakYearDatabasePath(installDir_, set, year), QString())) {
      lastOpened = connection_.path();
      status = QStringLiteral("正在载入 %1 年度 账面数据,请等待...").arg(year);
      if (progress) progress(position, maximum, status);
      // Each month repeats the current position and status, so the window can repaint while a year
      // fills.
      appendYear(year, code, words.next(ReadDurnakClassDirection(connection_, code)), rows, [&] {
        if (progress) progress(position, maximum, status);
      });
    } else {
      // A damaged year is named to the user; one not there is left out.
      connection_.noteFailure(connection_.lastError());
      // Never leave an earlier year's file behind a year that failed.
      connection_.close();
    }
    // The position moves on whether or not the year opened.
    ++position;
    if (progress) progress(position, maximum, status);
  }
  return lastOpened;
}

double DurnakCrossYearLedger::readOpeningBalance(const QString& code) {
  const QString account = QStringLiteral(" and F_kmbm like ") + prefixPattern(code);
  jet::RecordSet records(connection_);
  // Books with '期初数' rows mark their opening entries so; older books leave
  // the voucher number of opening entries empty instead.
  qint64 marked = 0;
  // Counts the marked opening entries under the prefix; a failed query leaves the count at 0 and
  // so picks the older books' rule.
  if (records.open(QStringLiteral("select count(F_jfje) from T_ZW_Pz where F_Zy='期初数'") +
                   account)) {
    records.first();
    marked = records.integer(0);
  }
  records.close();
  // With marked rows, opening entries are voucher 0 or summary '期初数'; without them, entries with
  // no voucher number.
  const QString which =
      marked > 0 ? QStringLiteral("(F_hao=0 or F_Zy='期初数')") : QStringLiteral("(F_hao is null)");
  // Two sums, subtracted here: a side whose amounts are all NULL sums to NULL,
  // which must count as 0 rather than turn the difference into NULL.
  if (!records.open(QStringLiteral("select sum(F_jfje),sum(F_dfje) from T_ZW_Pz where ") + which +
                    account))
    return 0;
  records.first();
  return records.number(0) - records.number(1);
}

void DurnakCrossYearLedger::appendYear(int year, const QString& code, const QString& word,
                                       common::LedgerRowWriter& rows,
                                       const std::function<void()>& monthDone) {
  const QString yearText = QString::number(year);
  // A credit account keeps its balances as credit minus debit, a debit account as debit minus
  // credit.
  const bool credit = word == QStringLiteral("贷");
  const double opening = readOpeningBalance(code);
  const grid::GridModel::SharedText yearCell = rows.share(yearText);
  text::AmountRoom room;

  // The opening row, "上年结转", comes before the year's lines.
  int row = rows.append(1);
  rows.setText(row, Year, yearCell);
  rows.setText(row, Summary, rows.share(QStringLiteral("上年结转")));
  // The signed balance the row above shows, as its text reads back.
  double shownBalance = 0;
  // An empty word means no side is known: no balance cells are written, and shownBalance stays 0
  // for the whole year.
  if (!word.isEmpty()) {
    // The opening is debit minus credit; a credit account with opening -500 shows 500.
    const double balance = credit ? -opening : opening;
    rows.setText(row, Side, rows.share(text::BalanceDirection(opening, QStringLiteral("借"))));
    rows.setText(row, Balance, text::GroupedAmountText(std::fabs(balance), room));
    rows.setText(row, Signed, text::GroupedAmountText(balance, room));
    shownBalance = text::ShownAmount(balance);
  }

  double yearDebit = 0, yearCredit = 0;
  jet::RecordSet lines(connection_);
  // A voucher's lines come together: its number is made once.
  common::RepeatedField voucher;
  grid::GridModel::SharedText number;
  for (int m = 1; m <= 12; ++m) {
    double monthDebit = 0, monthCredit = 0;
    // Only numbered vouchers (F_hao>0), so opening entries are left out; one query per month,
    // sorted by F_Date, F_hao, F_sxh.
    if (lines.open(QStringLiteral("select * from T_ZW_Pz where F_hao>0 and F_kmbm like ") +
                   prefixPattern(code) + QStringLiteral(" and F_QJ=") +
                   text::sqlQuote(text::MonthCode(m)) +
                   QStringLiteral(" order by F_Date,F_hao,F_sxh"))) {
      // Stepping back one lets the pre-increment below put the first line on the row append
      // returned.
      int lineRow = rows.append(lines.recordCount()) - 1;
      rows.newLines();
      // Fields found once by name, then read by position down the listing.
      const auto field = [&](const char* name) { return lines.fieldIndex(QLatin1String(name)); };
      const int debitField = field("F_jfje"), creditField = field("F_dfje");
      const int dateField = field("F_Date"), wordField = field("F_zimc");
      const int numberField = field("F_hao"), summaryField = field("f_zy");
      for (lines.first(); !lines.atEnd(); lines.next()) {
        const double debit = lines.number(debitField);
        const double creditAmount = lines.number(creditField);
        // row tracks the last written line, so the month totals go straight below it.
        row = ++lineRow;
        rows.setText(row, Year, yearCell);
        if (!lines.isNull(dateField)) {
          const common::LedgerRowWriter::Date& date = rows.date(lines.date(dateField));
          rows.setText(row, Month, date.month);
          rows.setText(row, Day, date.day);
        }
        rows.setText(row, Word, rows.text(lines, wordField));
        // A new voucher stores the last four characters of its number; its further lines reuse
        // that text.
        if (!voucher.same(lines, numberField)) number = rows.store(lines.text(numberField).right(4));
        rows.setText(row, Number, number);
        rows.setText(row, Summary, rows.text(lines, summaryField));
        rows.setText(row, Debit, lineAmount(debit, room));
        rows.setText(row, Credit, lineAmount(creditAmount, room));
        monthDebit += debit;
        monthCredit += creditAmount;
        // The balance runs on from the cells above, as the grid shows them.
        if (!word.isEmpty()) {
          const double before = shownBalance;
          // The amounts as their cells show them; blank cells count as 0.
          const double shownDebit = text::IsZeroAmount(debit) ? 0.0 : text::ShownAmount(debit);
          const double shownCredit =
              text::IsZeroAmount(creditAmount) ? 0.0 : text::ShownAmount(creditAmount);
          // Credit account, before 500, credit 200, debit 50: 500 + 200 - 50 = 650.
          const double balance =
              credit ? before + shownCredit - shownDebit : before + shownDebit - shownCredit;
          rows.setText(row, Side, rows.share(text::BalanceDirection(balance, word)));
          rows.setText(row, Balance, text::GroupedAmountText(std::fabs(balance), room));
          rows.setText(row, Signed, text::AmountText(balance, room));
          shownBalance = text::ShownAmount(balance);
        }
      }
    }
    // Closed each month before the next month's query reopens it.
    lines.close();
    rows.flush();
    monthDone();
    // A month without movement adds no totals and does not change the year-to-date sums.
    if (text::IsZeroAmount(monthDebit) && text::IsZeroAmount(monthCredit)) continue;

    yearDebit += monthDebit;
    yearCredit += monthCredit;
    const struct {
      const char* summary;
      double debit, credit;
    } totals[] = {{"本月合计", monthDebit, monthCredit}, {"本月止累计", yearDebit, yearCredit}};
    for (const auto& total : totals) {
      const int above = row;
      row = rows.append(1);
      rows.setText(row, Year, yearCell);
      // The month and side come from the row above: the last line for the first total, the first
      // total for the second.
      rows.setText(row, Month, rows.cellText(above, Month));
      rows.setText(row, Summary, rows.share(QString::fromUtf8(total.summary)));
      rows.setText(row, Debit, text::GroupedAmountText(total.debit, room));
      rows.setText(row, Credit, text::GroupedAmountText(total.credit, room));
      rows.setText(row, Side, rows.cellText(above, Side));
      if (!word.isEmpty()) {
        // The totals show the balance of the month's last line; they do not move it.
        const double balance = shownBalance;
        rows.setText(row, Balance, text::GroupedAmountText(std::fabs(balance), room));
        rows.setText(row, Signed, text::AmountText(balance, room));
      }
    }
  }
}

}  // namespace durnak
