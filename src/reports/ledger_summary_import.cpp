/*
 * Reads ledger-summary rows and writes them into `科目对账表`. ImportColumns turns letters into
 * indexes, and ReadLedgerSummaryLine reads one row and nets each debit and credit pair by account
 * class. LedgerSummaryImport needs Begin first, then ImportLine for each row, then Finish, or
 * Abandon to drop everything. imported_ is shared across ImportLine calls to drop repeated codes.
 */
#include "reports/ledger_summary_import.h"

#include "jet/connection.h"
#include "reports/column_letters.h"
#include "text/sql_text.h"
#include "workbook/sheet_document.h"

namespace reports {

ImportColumns ImportColumns::FromLetters(const QStringList& letters) {
  auto at = [&letters](int i) {
    // Letters past the end of the list give -1. For example, with only five letters, the to-date
    // and closing columns read as 0.
    return i < letters.size() ? ColumnIndexOfLetter(letters.at(i)) : -1;
  };
  return {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8)};
}

LedgerSummaryLine ReadLedgerSummaryLine(const workbook::SheetDocument& sheet, int row,
                                        const ImportColumns& c) {
  // A column of -1 reads as empty text, which becomes amount 0.
  auto cell = [&](int column) { return column < 0 ? QString() : sheet.readCell(column, row); };
  auto amount = [&](int column) { return AmountOfCell(cell(column)); };
  LedgerSummaryLine line;
  line.code = cell(c.code);
  line.name = c.code < 0 ? QString() : cell(c.code + 1);
  line.openDebit = amount(c.openDebit);
  line.openCredit = amount(c.openCredit);
  line.monthDebit = amount(c.monthDebit);
  line.monthCredit = amount(c.monthCredit);
  line.toDateDebit = amount(c.toDateDebit);
  line.toDateCredit = amount(c.toDateCredit);
  line.closeDebit = amount(c.closeDebit);
  line.closeCredit = amount(c.closeCredit);
  // The first character of the code picks the sign. For class 1 or 5, a debit of 500 and a credit
  // of 200 give an opening of 300. For classes 2 to 4 the same figures give -300.
  const QChar accountClass = line.code.isEmpty() ? QChar() : line.code.at(0);
  if (accountClass == '1' || accountClass == '5') {
    line.opening = line.openDebit - line.openCredit;
    line.month = line.monthDebit - line.monthCredit;
    line.cumulative = line.closeDebit - line.closeCredit;
  } else if (accountClass == '2' || accountClass == '3' || accountClass == '4') {
    line.opening = line.openCredit - line.openDebit;
    line.month = line.monthCredit - line.monthDebit;
    line.cumulative = line.closeCredit - line.closeDebit;
  } else {
    // Other classes keep month and cumulative at 0.
    line.opening = c.code < 0 ? 0 : amount(c.code + 3);
  }
  return line;
}

QString PlainNumberText(double number) {
  // Six decimals, then trailing zeros and the dot are dropped: 700 becomes "700.000000" and then
  // "700". A tiny negative becomes "-0", which is returned as "0".
  QString text = QString::number(number, 'f', 6);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

bool LedgerSummaryImport::Begin(QString* error) {
  // Cleared so that a second run on the same object does not skip codes.
  imported_.clear();
  if (!connection_.beginTransaction()) {
    if (error) *error = connection_.lastError();
    return false;
  }
  jet::RecordSet records(connection_);
  if (!records.open(QStringLiteral("delete * from 科目对账表"))) {
    if (error) *error = records.lastError();
    // Rolls back so that a failed delete leaves no open transaction.
    connection_.rollbackTransaction();
    return false;
  }
  return true;
}

LedgerSummaryImport::Outcome LedgerSummaryImport::ImportLine(const LedgerSummaryLine& line,
                                                             QString* statement, QString* error) {
  // A code such as "资产类" reads as 0 and is skipped. For a repeated code, only its first imported
  // line is kept.
  if (LeadingNumber(line.code) <= 100 || imported_.contains(line.code)) return Outcome::Skipped;
  // The order follows the column list after name: toDateDebit and toDateCredit fill 本期借方 and 本期贷方.
  // Eleven figures plus code, name and month make fourteen values.
  const QStringList figures = {
      PlainNumberText(line.openDebit),    PlainNumberText(line.openCredit),
      PlainNumberText(line.opening),      PlainNumberText(line.toDateDebit),
      PlainNumberText(line.toDateCredit), PlainNumberText(line.monthDebit),
      PlainNumberText(line.monthCredit),  PlainNumberText(line.month),
      PlainNumberText(line.closeDebit),   PlainNumberText(line.closeCredit),
      PlainNumberText(line.cumulative)};
  const QString sql =
      QStringLiteral(
          "INSERT INTO 科目对账表 (科目编码,科目名称,期初余额借方,期初余额贷方,期初余额,本期借方,"
          "本期贷方,本月借方,本月贷方,本月金额,期末余额借方,期末余额贷方,本月累计金额,截止月份) "
          "values (") +
      text::sqlQuote(line.code) + ',' + text::sqlQuote(line.name) + ',' + figures.join(',') + ',' +
      text::sqlQuote(QStringLiteral("201 年  月份")) + ')';
  // Set before execution, so the caller can show the statement that failed.
  if (statement) *statement = sql;
  jet::RecordSet records(connection_);
  if (!records.open(sql)) {
    if (error) *error = records.lastError();
    return Outcome::Failed;
  }
  // A code is recorded only after a successful insert, so a later row with that code is still
  // tried.
  imported_.insert(line.code);
  return Outcome::Inserted;
}

bool LedgerSummaryImport::Finish(QString* error) {
  if (connection_.commitTransaction()) return true;
  if (error) *error = connection_.lastError();
  connection_.rollbackTransaction();
  return false;
}

void LedgerSummaryImport::Abandon() { connection_.rollbackTransaction(); }

}  // namespace reports
