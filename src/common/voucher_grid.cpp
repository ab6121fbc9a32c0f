#include "common/voucher_grid.h"

#include "grid/grid_model.h"
#include "jet/connection.h"
#include "jet/letter_case.h"
#include "text/ledger_text.h"

namespace common {

void SetUpVoucherGrid(grid::GridModel& grid, VoucherGridWidths widths) {
  grid.setRowCount(1);
  grid.setColumnCount(VoucherColumnCount);
  grid.setFixedRows(1);
  const struct {
    int column;
    const char* header;
    int width;
  } columns[] = {{0, "", 0},
                 {VoucherDate, "日   期", 75},
                 {VoucherSummary, "摘   要", widths.summary},
                 {VoucherAccount, "科目号", widths.account},
                 {VoucherAccountName, "末级科目名称", 140},
                 {VoucherDebit, "借方金额", 100},
                 {VoucherCredit, "贷方金额", 100},
                 {VoucherNumber, "凭证号", 95},
                 {VoucherLineNumber, "行号", 35}};
  for (const auto& c : columns) {
    grid.setCellText(0, c.column, QString::fromUtf8(c.header));
    grid.setColumnWidth(c.column, c.width);
  }
  grid.alignBlock(0, 0, 0, VoucherLineNumber, grid::AlignCentre);
  grid.setRowStripes(1, grid::White, grid::StripeGreen);
  grid.setPrintTitle(QStringLiteral("记账凭证明细汇总"), QStringLiteral("宋体"), 12, 1);
}

void AlignVoucherRows(grid::GridModel& grid, int first, int last) {
  grid.alignBlock(first, 0, last, VoucherLineNumber, grid::AlignLeft);
  grid.alignBlock(first, VoucherDebit, last, VoucherCredit, grid::AlignRight);
}

void AlignVoucherRow(grid::GridModel& grid, int row) { AlignVoucherRows(grid, row, row); }

void AppendVoucherTotals(grid::GridModel& grid) {
  double debit = 0;
  double credit = 0;
  for (int row = grid.fixedRows(); row < grid.rowCount(); ++row) {
    debit += text::ParseAmountText(grid.cellText(row, VoucherDebit));
    credit += text::ParseAmountText(grid.cellText(row, VoucherCredit));
  }
  AppendVoucherTotals(grid, debit, credit);
}

void AppendVoucherTotals(grid::GridModel& grid, double debit, double credit) {
  grid.insertRow();
  const int row = grid.rowCount() - 1;
  AlignVoucherRow(grid, row);
  grid.mergeBlock(row, VoucherDate, row, VoucherSummary);
  grid.setCellText(row, VoucherDate, QStringLiteral("合      计"));
  grid.setCellText(row, VoucherDebit, text::GroupedAmountText(debit));
  grid.setCellText(row, VoucherCredit, text::GroupedAmountText(credit));
}

const QDate& VoucherLineTexts::date(double days) {
  // Equal day numbers give equal dates; a NaN never equals and is made anew.
  if (!dated_ || days != days_) {
    dated_ = true;
    days_ = days;
    date_ = text::DateFromOleDays(days);
    dateText_ = text::ShortDateText(date_);
  }
  return date_;
}

const VoucherLineTexts::Account& VoucherLineTexts::account(const jet::RecordSet& lines,
                                                           int codeField) {
  // Keyed by the bytes the result holds, so a code seen before costs no
  // QString; any other field type keys by its text, which is what it shows.
  const std::optional<QByteArrayView> bytes = lines.utf8(codeField);
  const QByteArray key = bytes ? QByteArray::fromRawData(bytes->data(), bytes->size())
                               : lines.text(codeField).toUtf8();
  auto hit = accounts_.constFind(key);
  if (hit != accounts_.constEnd()) return *hit;
  Account account;
  account.code = lines.text(codeField);
  if (names_) account.name = names_->value(jet::FoldedText(account.code));
  // The stored key owns its bytes: the result's buffer goes when it closes.
  return *accounts_.insert(QByteArray(key.constData(), key.size()), account);
}

}  // namespace common
