// The voucher-search result grid both editions share: nine columns under one
// header row, line rows aligned alike, and the totals row that closes a list.
#pragma once

namespace grid {
class GridModel;
}

namespace common {

enum VoucherColumn {
  VoucherDate = 1,
  VoucherSummary,
  VoucherAccount,
  VoucherAccountName,
  VoucherDebit,
  VoucherCredit,
  VoucherNumber,
  VoucherLineNumber,
  VoucherColumnCount
};

// The summary and account-code columns are sized per edition.
struct VoucherGridWidths {
  int summary = 190;
  int account = 70;
};

// One header row and nothing below it, with widths, stripes and print title.
void SetUpVoucherGrid(grid::GridModel& grid, VoucherGridWidths widths = {});
// A line or totals row: left throughout, amounts to the right.
void AlignVoucherRow(grid::GridModel& grid, int row);
// Appends "合      计" with the sums of the amount columns of every row above,
// both written even when zero.
void AppendVoucherTotals(grid::GridModel& grid);

}  // namespace common
