/*
 * Computes receivables, advances received, payables and advances paid, with each code's balance
 * moved to the item its sign belongs to. Each of four passes lists the codes under one account
 * prefix in T_ZW_Pz into a work grid, giving each code's opening and closing balance and their
 * totals. SplitBalancesBySign then sums the positive and the negative balances into two extra
 * rows. combine takes those rows from the paired grids to produce one item's opening and closing
 * amounts. Both grids are rebuilt for the second pair, so afterwards they hold only the payables
 * pair.
 */
#include "reports/receivables_payables.h"

#include "jet/connection.h"
#include "reports/ledger_summary_import.h"  // PlainNumberText
#include "reports/report_messages.h"
#include "text/ledger_text.h"
#include "text/sql_text.h"

namespace reports {
namespace {

// One pass holds the statement that lists the codes, the opening and closing sum statements that
// get a quoted code appended, and the sign that turns debit minus credit into a balance on the
// account's own side.
struct Pass {
  const char* listing;
  const char* opening;  // + quoted code
  const char* closing;  // + quoted code + end-date clause
  double sign;          // of debit minus credit
};

// Debit-side accounts (1122, 1123) take debit minus credit, credit-side ones
// (2203, 2202) credit minus debit, so a positive balance is always on the
// account's own side. The two sums are subtracted here, not in the statement:
// a side whose amounts are all NULL sums to NULL, and NULL counts as 0.
const Pass receivablesPass{
    "select distinct F_kmbm from T_ZW_Pz where F_kmbm like'1122%'",
    "select sum(F_jfje),sum(F_dfje) from T_ZW_Pz where F_hao=0 and F_kmbm=",
    "select sum(F_jfje),sum(F_dfje) from T_ZW_Pz where F_hao>=0 and  F_kmbm=", 1};
const Pass advancesReceivedPass{
    "select distinct F_kmbm from T_ZW_Pz where F_kmbm like'2203%'",
    "select sum(F_jfje),sum(F_dfje) from T_ZW_Pz where  F_hao=0 and F_kmbm=",
    "select sum(F_jfje),sum(F_dfje) from T_ZW_Pz where F_hao>=0 and F_kmbm=", -1};
const Pass payablesPass{"select distinct F_kmbm from T_ZW_Pz where F_kmbm like'2202%'",
                        advancesReceivedPass.opening, advancesReceivedPass.closing, -1};
const Pass advancesPaidPass{
    "select distinct F_kmbm from T_ZW_Pz where F_kmbm like'1123%'",
    "select sum(F_jfje),sum(F_dfje) from T_ZW_Pz where  F_hao=0 and F_kmbm=",
    "select sum(F_jfje),sum(F_dfje) from T_ZW_Pz  where F_hao>=0 and F_kmbm=", 1};

// Resets a grid to the heading row alone, dropping any rows left by a previous pass.
void writeHeader(grid::GridModel& grid) {
  grid.setColumnCount(3);
  grid.setRowCount(1);
  grid.setCellText(0, 0, QStringLiteral("科目编码"));
  grid.setCellText(0, 1, QStringLiteral("年初数"));
  grid.setCellText(0, 2, QStringLiteral("年末数"));
  for (int c = 0; c < 3; ++c) grid.setColumnWidth(c, 100);
}

// Debit minus credit; a failed statement counts as 0.
double amount(jet::RecordSet& records, const QString& sql) {
  double value = 0;
  if (records.open(sql)) {
    records.first();
    value = records.number(0) - records.number(1);
  }
  records.close();
  return value;
}

// After a pass with n codes the grid holds the headings in row 0, one code per row in rows 1 to n,
// the totals in row n+1, and rows n+2 and n+3 for SplitBalancesBySign. A listing that fails to
// open gives n = 0 and leaves only the total and split rows.
void runPass(grid::GridModel& grid, const Pass& pass, jet::RecordSet& list, jet::RecordSet& balance,
             const QString& endDateClause) {
  const bool listed = list.open(QString::fromUtf8(pass.listing));
  list.first();
  const int count = listed ? list.recordCount() : 0;
  // Shrinking to one row first clears the previous pass's data rows before the grid grows to count
  // + 4.
  grid.setRowCount(1);
  grid.setRowCount(count + 4);
  double openingTotal = 0, closingTotal = 0;
  // The loop stops at count rows or at the end of the listing, whichever comes first.
  for (int r = 1; r <= count && !list.atEnd(); ++r) {
    const QString code = list.text(QStringLiteral("F_kmbm"));
    grid.setCellText(r, 0, code);
    // The opening sum takes only rows with F_hao = 0; the closing sum takes rows with F_hao >= 0
    // that also meet endDateClause.
    const double opening =
        pass.sign * amount(balance, QString::fromUtf8(pass.opening) + text::sqlQuote(code));
    grid.setCellText(r, 1, PlainNumberText(opening));
    openingTotal += opening;
    const double closing = pass.sign * amount(balance, QString::fromUtf8(pass.closing) +
                                                           text::sqlQuote(code) + endDateClause);
    grid.setCellText(r, 2, PlainNumberText(closing));
    closingTotal += closing;
    list.next();
  }
  list.close();
  grid.setCellText(count + 1, 1, PlainNumberText(openingTotal));
  grid.setCellText(count + 1, 2, PlainNumberText(closingTotal));
}

// The grid stores amounts as text, so cells are read back through the amount parser.
double cellNumber(const grid::GridModel& grid, int row, int column) {
  return text::ParseAmountText(grid.cellText(row, column));
}

// First grid's item row minus the second's: the second grid's balances are in
// the opposite sense, so the subtraction adds the magnitudes.
ItemAmounts combine(const grid::GridModel& first, const grid::GridModel& second, int offset) {
  // rowCount() - 4 is the code count, so offsets 2 and 3 name the two split rows: with 5 codes the
  // grid has 9 rows and offset 2 is row 7.
  const int firstRow = first.rowCount() - 4 + offset;
  const int secondRow = second.rowCount() - 4 + offset;
  return {cellNumber(first, firstRow, 1) - cellNumber(second, secondRow, 1),
          cellNumber(first, firstRow, 2) - cellNumber(second, secondRow, 2)};
}

}  // namespace

ReceivablesPayablesAnalyser::ReceivablesPayablesAnalyser() {
  writeHeader(first_);
  writeHeader(second_);
}

void ReceivablesPayablesAnalyser::SplitBalancesBySign(grid::GridModel& grid,
                                                      const QString& firstWord,
                                                      const QString& secondWord,
                                                      bool positivesInFirst) {
  // With n = rowCount() - 4 data rows, the words go into column 0 of rows n+2 and n+3, and the
  // sums for each amount column go beside them.
  const int count = grid.rowCount() - 4;
  grid.setCellText(count + 2, 0, firstWord);
  grid.setCellText(count + 3, 0, secondWord);
  for (int c = 1; c <= 2; ++c) {
    double positive = 0, negative = 0;
    for (int r = 1; r <= count; ++r) {
      const double x = cellNumber(grid, r, c);
      // Amounts whose text::AmountSign is zero go into neither sum.
      if (text::AmountSign(x) > 0)
        positive += x;
      else if (text::AmountSign(x) < 0)
        negative += x;
    }
    // With positivesInFirst true the first word's row gets the positive sum, e.g. balances 300,
    // -50 and 20 give 320 and -50. With false the two rows swap, so 320 goes under the second
    // word.
    grid.setCellText(count + 2, c, text::AmountText(positivesInFirst ? positive : negative));
    grid.setCellText(count + 3, c, text::AmountText(positivesInFirst ? negative : positive));
  }
}

ReclassifiedItems ReceivablesPayablesAnalyser::run(
    jet::Connection& yearDatabase, const QString& endDateClause,
    const std::function<void(const QString&)>& failed) {
  jet::RecordSet list, balance;  // 记录集11, 记录集12
  // The open check runs for each of the two record sets. After a failure the passes still run, and
  // their failed statements count as 0.
  for (jet::RecordSet* records : {&list, &balance}) {
    records->bind(yearDatabase);
    if (!yearDatabase.isOpen() && failed)
      failed(WithReason(QStringLiteral("连接失败"), yearDatabase.lastError()));
  }
  const QString receivable = QStringLiteral("应收账款"), received = QStringLiteral("预收账款");
  const QString payable = QStringLiteral("应付账款"), paid = QStringLiteral("预付账款");

  ReclassifiedItems result;
  writeHeader(first_);
  writeHeader(second_);
  runPass(first_, receivablesPass, list, balance, endDateClause);
  SplitBalancesBySign(first_, receivable, received, true);
  runPass(second_, advancesReceivedPass, list, balance, endDateClause);
  SplitBalancesBySign(second_, receivable, received, false);
  // Receivables are the first grid's positive receivables minus the advances received in debit,
  // which are negative in the second grid. Advances received are the first grid's negative
  // receivables minus the second grid's positive advances received, which comes out negative.
  result.receivables = combine(first_, second_, 2);
  result.advancesReceived = combine(first_, second_, 3);

  // The headings are reset before the payables pair, so the receivables pair's grid contents are
  // overwritten.
  writeHeader(first_);
  writeHeader(second_);
  runPass(first_, payablesPass, list, balance, endDateClause);
  SplitBalancesBySign(first_, payable, paid, true);
  runPass(second_, advancesPaidPass, list, balance, endDateClause);
  SplitBalancesBySign(second_, payable, paid, false);
  result.payables = combine(first_, second_, 2);
  result.advancesPaid = combine(first_, second_, 3);
  return result;
}

}  // namespace reports
