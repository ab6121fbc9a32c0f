#include "palvex/palvex_voucher_search.h"

#include <QHash>

#include "common/voucher_grid.h"
#include "grid/grid_model.h"
#include "jet/connection.h"
#include "jet/letter_case.h"
#include "palvex/sql_values.h"
#include "text/ledger_text.h"

namespace palvex {
namespace {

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
    const QString code = jet::FoldedText(names.read(handle, QStringLiteral("F_KMH")));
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
  // Fields by position, resolved once: a whole year is hundreds of thousands of lines.
  const jet::RecordSet& lines = *lines_.records(handle);
  const int dateField = lines.fieldIndex(QStringLiteral("F_FDATE"));
  const int codeField = lines.fieldIndex(QStringLiteral("F_KMH"));
  const int summaryField = lines.fieldIndex(QStringLiteral("f_zy"));
  const int debitField = lines.fieldIndex(QStringLiteral("F_JIE"));
  const int creditField = lines.fieldIndex(QStringLiteral("F_DAI"));
  const int voucherField = lines.fieldIndex(QStringLiteral("F_ZH"));
  const int lineField = lines.fieldIndex(QStringLiteral("F_XH"));
  std::optional<QHash<QString, QString>> names;
  std::optional<common::VoucherLineTexts> texts;
  QString amount;
  QString voucherText;
  double debit = 0;
  double credit = 0;
  // A voucher's lines come together: its number text is made once.
  grid::GridModel::SharedText voucherNumber;
  bool voucherKnown = false;
  QByteArrayView voucherId;  // in the result, open until the loop ends
  QDate voucherDate;
  // The grid takes every line's row at once: a whole year is hundreds of
  // thousands of rows, each appended alone would grow it as many times.
  const int firstRow = grid.rowCount();
  grid.setRowCount(firstRow + lines.recordCount());
  if (lines.recordCount() > 0) common::AlignVoucherRows(grid, firstRow, grid.rowCount() - 1);
  grid::GridModel::RowWriter rows(grid);
  int row = firstRow - 1;
  for (lines_.first(handle); !lines_.atEnd(handle); lines_.next(handle)) {
    if (!texts) {
      names = readAccountNames(names_);
      outcome.namesFailed = !names;
      texts.emplace(grid, names ? &*names : nullptr);
    }
    ++row;
    const QDate date = texts->date(lines.date(dateField));
    const common::VoucherLineTexts::Account& account = texts->account(lines, codeField);
    rows.setText(row, common::VoucherDate, texts->dateText());
    rows.setText(row, common::VoucherSummary, texts->text(lines, summaryField));
    rows.setText(row, common::VoucherAccount, account.code);
    if (names) rows.setText(row, common::VoucherAccountName, account.name);
    debit += text::GroupedLineAmount(lines.number(debitField), amount);
    rows.setText(row, common::VoucherDebit, amount);
    credit += text::GroupedLineAmount(lines.number(creditField), amount);
    rows.setText(row, common::VoucherCredit, amount);
    const std::optional<QByteArrayView> id = lines.utf8(voucherField);
    if (!id || !voucherKnown || date != voucherDate || *id != voucherId) {
      lines.readText(voucherField, voucherText);
      voucherNumber = grid.shareText(text::VoucherNumberText(texts->voucherPrefix(), voucherText));
      voucherKnown = id.has_value();
      voucherId = id.value_or(QByteArrayView());
      voucherDate = date;
    }
    rows.setText(row, common::VoucherNumber, voucherNumber);
    rows.setText(row, common::VoucherLineNumber, texts->text(lines, lineField));
    ++outcome.lineCount;
    // Told every few dozen lines: the window looks at the clock when told.
    if (lineListed && outcome.lineCount % 64 == 0) lineListed(outcome.lineCount);
  }
  if (lineListed && outcome.lineCount % 64 != 0) lineListed(outcome.lineCount);
  rows.flush();
  lines_.close(handle);
  common::AppendVoucherTotals(grid, debit, credit);
  return outcome;
}

}  // namespace palvex
