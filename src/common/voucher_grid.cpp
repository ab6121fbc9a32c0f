#include "common/voucher_grid.h"

#include "grid/grid_model.h"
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

void AlignVoucherRow(grid::GridModel& grid, int row) {
  grid.alignBlock(row, 0, row, VoucherLineNumber, grid::AlignLeft);
  grid.alignBlock(row, VoucherDebit, row, VoucherCredit, grid::AlignRight);
}

void AppendVoucherTotals(grid::GridModel& grid) {
  double debit = 0;
  double credit = 0;
  for (int row = grid.fixedRows(); row < grid.rowCount(); ++row) {
    debit += text::ParseAmountText(grid.cellText(row, VoucherDebit));
    credit += text::ParseAmountText(grid.cellText(row, VoucherCredit));
  }
  grid.insertRow();
  const int row = grid.rowCount() - 1;
  AlignVoucherRow(grid, row);
  grid.mergeBlock(row, VoucherDate, row, VoucherSummary);
  grid.setCellText(row, VoucherDate, QStringLiteral("合      计"));
  grid.setCellText(row, VoucherDebit, text::GroupedAmountText(debit));
  grid.setCellText(row, VoucherCredit, text::GroupedAmountText(credit));
}

}  // namespace common
