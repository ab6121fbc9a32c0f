#include "palvex/palvex_voucher_search.h"

#include <QHash>

#include "common/voucher_grid.h"
#include "grid/grid_model.h"
#include "jet/connection.h"
#include "palvex/sql_values.h"
#include "text/ledger_text.h"

namespace palvex {
namespace {

// Debit and credit of a line: blank when zero, else with thousands separators.
QString lineAmount(double x) {
  return text::IsZeroAmount(x) ? QString() : text::GroupedAmountText(x);
}

QString dateLiteral(const QDate& date) {
  return text::AccessDateLiteral(date.year(), date.month(), date.day());
}

// Every account's name by code, read once per search instead of once per
// line. The first chart row of a code names it, as a lookup by code would.
std::optional<QHash<QString, QString>> readAccountNames(jet::ExternalDatabase& names) {
  const int handle = names.query(QStringLiteral("select F_KMH,F_KMM from t_gakm"));
  if (handle == 0) return std::nullopt;
  QHash<QString, QString> byCode;
  for (names.first(handle); !names.atEnd(handle); names.next(handle)) {
    const QString code = names.read(handle, QStringLiteral("F_KMH")).toCaseFolded();
    if (!code.isEmpty() && !byCode.contains(code))
      byCode.insert(code, names.read(handle, QStringLiteral("F_KMM")));
  }
  names.close(handle);
  return byCode;
}

}  // namespace

std::optional<QString> PalvexVoucherSearch::VoucherStatement(const VoucherSearchRequest& request) {
  const QString range = "select * from T_GAPD1 where F_FDATE between " +
                        dateLiteral(request.start) + " and " + dateLiteral(request.end);
  const bool withKeyword = !request.keyword.isEmpty();
  const QString keyword = request.keyword.trimmed();
  if (request.category == QStringLiteral("摘要")) {
    if (withKeyword)
      return range + " and f_zy like" + ContainsPattern(keyword) + " order by F_FDATE";
    return range + " order by F_FDATE,F_ZH,F_XH";
  }
  if (request.category == QStringLiteral("科目号")) {
    if (withKeyword)
      return range + " and F_KMH like" + PrefixPattern(keyword) + " order by F_FDATE";
    return range + "  order by F_FDATE,F_ZH,F_XH";
  }
  return std::nullopt;
}

VoucherSearchOutcome PalvexVoucherSearch::RunPalvexVoucherQuery(
    const VoucherSearchRequest& request, grid::GridModel& grid,
    const std::function<void(int)>& lineListed) {
  using Status = VoucherSearchOutcome::Status;
  VoucherSearchOutcome outcome;
  grid.clear();
  common::SetUpVoucherGrid(grid);
  const std::optional<QString> statement = VoucherStatement(request);
  if (!statement) return outcome;

  const int handle = lines_.query(*statement);
  if (handle == 0) {
    outcome.status = Status::QueryFailed;
    common::AppendVoucherTotals(grid);
    return outcome;
  }
  outcome.status = Status::Listed;
  std::optional<QHash<QString, QString>> names;
  bool namesRead = false;
  for (lines_.first(handle); !lines_.atEnd(handle); lines_.next(handle)) {
    if (!namesRead) {
      names = readAccountNames(names_);
      outcome.namesFailed = !names;
      namesRead = true;
    }
    grid.insertRow();
    const int row = grid.rowCount() - 1;
    common::AlignVoucherRow(grid, row);
    const QDate date = text::DateFromOleDays(lines_.readDate(handle, QStringLiteral("F_FDATE")));
    const QString code = lines_.read(handle, QStringLiteral("F_KMH"));
    grid.setCellText(row, common::VoucherDate, text::ShortDateText(date));
    grid.setCellText(row, common::VoucherSummary, lines_.read(handle, QStringLiteral("f_zy")));
    grid.setCellText(row, common::VoucherAccount, code);
    if (names) grid.setCellText(row, common::VoucherAccountName, names->value(code.toCaseFolded()));
    grid.setCellText(row, common::VoucherDebit,
                     lineAmount(lines_.readNumber(handle, QStringLiteral("F_JIE"))));
    grid.setCellText(row, common::VoucherCredit,
                     lineAmount(lines_.readNumber(handle, QStringLiteral("F_DAI"))));
    grid.setCellText(row, common::VoucherNumber,
                     text::VoucherNumberText(date, lines_.read(handle, QStringLiteral("F_ZH"))));
    grid.setCellText(row, common::VoucherLineNumber, lines_.read(handle, QStringLiteral("F_XH")));
    ++outcome.lineCount;
    if (lineListed) lineListed(outcome.lineCount);
  }
  lines_.close(handle);
  common::AppendVoucherTotals(grid);
  return outcome;
}

}  // namespace palvex
