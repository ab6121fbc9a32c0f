#include "durnak/durnak_voucher_search.h"

#include <QHash>
#include <utility>
#include <vector>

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
    if (!code.isEmpty() && !byCode.contains(code)) byCode.insert(code, names.text(1));
  }
  return byCode;
}

}  // namespace

std::optional<QString> DurnakVoucherSearch::VoucherStatement(
    const DurnakVoucherSearchRequest& request) {
  if (request.startMonth > request.endMonth) return std::nullopt;
  QString periods;
  for (int m = request.startMonth; m <= request.endMonth; ++m)
    periods += (m == request.startMonth ? QStringLiteral(" where (F_qj='")
                                        : QStringLiteral(" or F_qj='")) +
               text::MonthCode(m) + QLatin1Char('\'');
  periods += QLatin1Char(')');

  const QString lines = QStringLiteral("select * from T_ZW_Pz") + periods;
  const QString order = QStringLiteral(" order by F_qj,F_hao,F_sxh");
  const bool withKeyword = !request.keyword.isEmpty();
  const QString keyword = text::likeLiteral(request.keyword.trimmed());
  if (request.category == QStringLiteral("摘要")) {
    if (withKeyword) return lines + " and F_Zy like '%" + keyword + "%'" + order;
    return lines + order;
  }
  if (request.category == QStringLiteral("科目号")) {
    if (withKeyword) return lines + " and F_kmbm like '" + keyword + "%'" + order;
    return lines + order;
  }
  return std::nullopt;
}

DurnakVoucherSearchOutcome DurnakVoucherSearch::RunDurnakVoucherQuery(
    const DurnakVoucherSearchRequest& request, grid::GridModel& grid,
    const std::function<void(int, int)>& progress) {
  DurnakVoucherSearchOutcome outcome;
  grid.clear();
  common::SetUpVoucherGrid(grid, {180, 80});
  const bool known =
      request.category == QStringLiteral("摘要") || request.category == QStringLiteral("科目号");
  if (!known) return outcome;
  outcome.listed = true;

  jet::RecordSet lines(connection_);
  const std::optional<QString> statement = VoucherStatement(request);
  // A failed statement or an empty range lists nothing.
  const int n = statement && lines.open(*statement) ? lines.recordCount() : 0;
  // The lines, then two empty rows above the totals.
  grid.setRowCount(n + 3);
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
  common::VoucherLineTexts texts(&names);
  QString summary;
  QString amount;
  double debit = 0;
  double credit = 0;
  // A voucher's lines come together: its number text is made once.
  QString voucherNumber;
  std::optional<std::pair<QDate, qint64>> voucher;
  std::vector<QString> lineNumbers;  // by value: lines number from 1 in a voucher
  lines.first();
  for (int i = 1; i <= n; ++i, lines.next()) {
    // Opening entries may have no date: they show neither date nor number.
    const bool dated = !lines.isNull(dateField);
    const QDate date = texts.date(lines.date(dateField));
    const common::VoucherLineTexts::Account& account = texts.account(lines, codeField);
    if (dated) grid.setCellText(i, common::VoucherDate, texts.dateText());
    lines.readText(summaryField, summary);
    grid.setCellText(i, common::VoucherSummary, summary);
    grid.setCellText(i, common::VoucherAccount, account.code);
    grid.setCellText(i, common::VoucherAccountName, account.name);
    debit += text::GroupedLineAmount(lines.number(debitField), amount);
    grid.setCellText(i, common::VoucherDebit, amount);
    credit += text::GroupedLineAmount(lines.number(creditField), amount);
    grid.setCellText(i, common::VoucherCredit, amount);
    if (dated) {
      const std::pair<QDate, qint64> key{date, lines.integer(voucherField)};
      if (voucher != key) {
        voucherNumber = text::VoucherNumberText(date, QString::number(key.second));
        voucher = key;
      }
      grid.setCellText(i, common::VoucherNumber, voucherNumber);
    }
    const qint64 line = lines.integer(lineField);
    if (line >= 0 && line < 4096) {
      if (std::size_t(line) >= lineNumbers.size()) lineNumbers.resize(std::size_t(line) + 1);
      QString& cached = lineNumbers[std::size_t(line)];
      if (cached.isEmpty()) cached = QString::number(line);
      grid.setCellText(i, common::VoucherLineNumber, cached);
    } else {
      grid.setCellText(i, common::VoucherLineNumber, QString::number(line));
    }
    if (progress && (i + 1) % 10 == 0) progress(i + 1, n + 3);
  }
  lines.close();
  outcome.lineCount = n;
  common::AppendVoucherTotals(grid, debit, credit);
  return outcome;
}

}  // namespace durnak
