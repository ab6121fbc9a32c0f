#include "durnak/durnak_voucher_search.h"

#include <QHash>

#include "common/voucher_grid.h"
#include "grid/grid_model.h"
#include "jet/connection.h"
#include "text/ledger_text.h"
#include "text/sql_text.h"

namespace durnak {
namespace {

// Debit and credit of a line: blank when zero, else with thousands separators.
QString LineAmount(double x) {
  return text::IsZeroAmount(x) ? QString() : text::GroupedAmountText(x);
}

// Every account's name by code, read once per search instead of once per
// line. The first chart row of a code names it, as a lookup by code would;
// a code the chart lacks gets no name.
QHash<QString, QString> ReadAccountNames(jet::Connection& connection) {
  QHash<QString, QString> byCode;
  jet::RecordSet names(connection);
  if (!names.open(QStringLiteral("select F_bm,F_mc from T_Pub_ZwKm"))) return byCode;
  for (names.first(); !names.atEnd(); names.next()) {
    const QString code = names.text(0).toCaseFolded();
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
  for (int r = 1; r <= n + 2; ++r) common::AlignVoucherRow(grid, r);
  if (progress) progress(0, n + 3);

  const QHash<QString, QString> names =
      n > 0 ? ReadAccountNames(connection_) : QHash<QString, QString>{};
  lines.first();
  for (int i = 1; i <= n; ++i, lines.next()) {
    // Opening entries may have no date: they show neither date nor number.
    const bool dated = !lines.isNull(QStringLiteral("F_Date"));
    const QDate date = text::DateFromOleDays(lines.date(QStringLiteral("F_Date")));
    const QString code = lines.text(QStringLiteral("F_kmbm"));
    if (dated) grid.setCellText(i, common::VoucherDate, text::ShortDateText(date));
    grid.setCellText(i, common::VoucherSummary, lines.text(QStringLiteral("f_Zy")));
    grid.setCellText(i, common::VoucherAccount, code);
    grid.setCellText(i, common::VoucherAccountName, names.value(code.toCaseFolded()));
    grid.setCellText(i, common::VoucherDebit, LineAmount(lines.number(QStringLiteral("F_jfje"))));
    grid.setCellText(i, common::VoucherCredit, LineAmount(lines.number(QStringLiteral("F_dfje"))));
    if (dated)
      grid.setCellText(
          i, common::VoucherNumber,
          text::VoucherNumberText(date, QString::number(lines.integer(QStringLiteral("F_hao")))));
    grid.setCellText(i, common::VoucherLineNumber,
                     QString::number(lines.integer(QStringLiteral("F_sxh"))));
    if (progress && (i + 1) % 10 == 0) progress(i + 1, n + 3);
  }
  lines.close();
  outcome.lineCount = n;
  common::AppendVoucherTotals(grid);
  return outcome;
}

}  // namespace durnak
