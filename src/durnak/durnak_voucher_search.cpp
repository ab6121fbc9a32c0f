/*
 * Turns a voucher-search request into one statement over T_ZW_Pz and fills a grid with the lines
 * it returns. VoucherStatement builds the statement on its own; RunDurnakVoucherQuery sets up the
 * grid, runs the statement on the year's connection, names each line's account from a code-to-name
 * table read once, numbers the vouchers and ends with the totals. The grid is set up before the
 * request is checked, so even a refused request clears the previous list.
 */
#include "durnak/durnak_voucher_search.h"

#include <QHash>
#include <utility>

#include "common/voucher_grid.h"
#include "grid/grid_model.h"
#include "jet/connection.h"
#include "jet/letter_case.h"
#include "text/ledger_text.h"
#include "text/sql_text.h"

namespace durnak {
namespace {

// Every account's name by code, read once per search instead of once per
// line. The first chart row of a code names it, as a lookup by code would;
// a code the chart lacks gets no name.
QHash<QString, QString> ReadAccountNames(jet::Connection& connection) {
  QHash<QString, QString> byCode;
  jet::RecordSet names(connection);
  if (!names.open(QStringLiteral("select F_bm,F_mc from T_Pub_ZwKm"))) return byCode;
  for (names.first(); !names.atEnd(); names.next()) {
    const QString code = jet::FoldedText(names.text(0));
    // Codes are keyed as FoldedText returns them, and an empty code is skipped so it never gets a
    // name.
    if (!code.isEmpty() && !byCode.contains(code)) byCode.insert(code, names.text(1));
  }
  return byCode;
}

}  // namespace

std::optional<QString> DurnakVoucherSearch::VoucherStatement(
    const DurnakVoucherSearchRequest& request) {
  if (request.startMonth > request.endMonth) return std::nullopt;
  QString periods;
  // Each month adds one alternative: months 3 to 4 give " where (F_qj='" + MonthCode(3) + "' or
  // F_qj='" + MonthCode(4) + "'".
  for (int m = request.startMonth; m <= request.endMonth; ++m)
    periods += (m == request.startMonth ? QStringLiteral(" where (F_qj='")
                                        : QStringLiteral(" or F_qj='")) +
               text::MonthCode(m) + QLatin1Char('\'');
  // Closing the group here keeps the keyword's "and" from binding to the last month alone.
  periods += QLatin1Char(')');

  const QString lines = QStringLiteral("select * from T_ZW_Pz") + periods;
  const QString order = QStringLiteral(" order by F_qj,F_hao,F_sxh");
  const bool withKeyword = !request.keyword.isEmpty();
  // The test above checks the keyword as typed, but the pattern uses it trimmed, so blanks alone
  // search with an empty keyword: "%%" for a summary, a bare "%" for a code.
  const QString keyword = text::likeLiteral(request.keyword.trimmed());
  if (request.category == QStringLiteral("摘要")) {
    if (withKeyword) return lines + " and F_Zy like '%" + keyword + "%'" + order;
    return lines + order;
  }
  if (request.category == QStringLiteral("科目号")) {
    // An account keyword matches as a prefix; a summary keyword matches anywhere in the text.
    if (withKeyword) return lines + " and F_kmbm like '" + keyword + "%'" + order;
    return lines + order;
  }
  return std::nullopt;
}

DurnakVoucherSearchOutcome DurnakVoucherSearch::RunDurnakVoucherQuery(
    const DurnakVoucherSearchRequest& request, grid::GridModel& grid,
    const std::function<void(int, int)>& progress) {
  DurnakVoucherSearchOutcome outcome;
  common::SetUpVoucherGrid(grid, {180, 80});
  const bool known =
      request.category == QStringLiteral("摘要") || request.category == QStringLiteral("科目号");
  // listed stays false and the grid keeps only what SetUpVoucherGrid left in it.
  if (!known) return outcome;
  outcome.listed = true;

  jet::RecordSet lines(connection_);
  const std::optional<QString> statement = VoucherStatement(request);
  // A failed statement or an empty range lists nothing.
  const int n = statement && lines.open(*statement) ? lines.recordCount() : 0;
  // The lines, then two empty rows above the totals.
  grid.setRowCount(n + 3);
  // Row 0 is left as the set-up made it, rows 1 to n hold the lines and rows n+1 and n+2 stay
  // empty, so 5 lines make 8 rows before AppendVoucherTotals runs.
  common::AlignVoucherRows(grid, 1, n + 2);
  if (progress) progress(0, n + 3);

  const QHash<QString, QString> names =
      n > 0 ? ReadAccountNames(connection_) : QHash<QString, QString>{};
  // Fields by position, resolved once: a whole year is hundreds of thousands of lines.
  const int dateField = lines.fieldIndex(QStringLiteral("F_Date"));
  const int codeField = lines.fieldIndex(QStringLiteral("F_kmbm"));
  const int summaryField = lines.fieldIndex(QStringLiteral("f_Zy"));
  const int debitField = lines.fieldIndex(QStringLiteral("F_jfje"));
  const int creditField = lines.fieldIndex(QStringLiteral("F_dfje"));
  const int voucherField = lines.fieldIndex(QStringLiteral("F_hao"));
  const int lineField = lines.fieldIndex(QStringLiteral("F_sxh"));
  common::VoucherLineTexts texts(grid, &names);
  grid::GridModel::RowWriter rows(grid);
  QString amount;
  double debit = 0;
  double credit = 0;
  // A voucher's lines come together: its number text is made once.
  grid::GridModel::SharedText voucherNumber;
  std::optional<std::pair<QDate, qint64>> voucher;
  lines.first();
  for (int i = 1; i <= n; ++i, lines.next()) {
    // Opening entries may have no date: they show neither date nor number.
    const bool dated = !lines.isNull(dateField);
    const QDate date = texts.date(lines.date(dateField));
    const common::VoucherLineTexts::Account& account = texts.account(lines, codeField);
    if (dated) rows.setText(i, common::VoucherDate, texts.dateText());
    rows.setText(i, common::VoucherSummary, texts.text(lines, summaryField));
    rows.setText(i, common::VoucherAccount, account.code);
    rows.setText(i, common::VoucherAccountName, account.name);
    // GroupedLineAmount writes the cell's text into amount and returns the value that is summed,
    // so one buffer serves both amount columns.
    debit += text::GroupedLineAmount(lines.number(debitField), amount);
    rows.setText(i, common::VoucherDebit, amount);
    credit += text::GroupedLineAmount(lines.number(creditField), amount);
    rows.setText(i, common::VoucherCredit, amount);
    if (dated) {
      const std::pair<QDate, qint64> key{date, lines.integer(voucherField)};
      // A new voucher begins when either the date or the number changes; undated lines leave the
      // key as it was.
      if (voucher != key) {
        voucherNumber = grid.shareText(
            text::VoucherNumberText(texts.voucherPrefix(), QString::number(key.second)));
        voucher = key;
      }
      rows.setText(i, common::VoucherNumber, voucherNumber);
    }
    rows.setText(i, common::VoucherLineNumber, texts.number(lines.integer(lineField)));
    // Progress moves every 64 rows: at i = 63, 127, and so on it reports 64, 128, and so on, out
    // of n+3.
    if (progress && (i + 1) % 64 == 0) progress(i + 1, n + 3);
  }
  // Rows still held by the writer go into the grid before the totals are appended.
  rows.flush();
  lines.close();
  outcome.lineCount = n;
  common::AppendVoucherTotals(grid, debit, credit);
  return outcome;
}

}  // namespace durnak
