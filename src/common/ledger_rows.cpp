#include "common/ledger_rows.h"

#include "grid/grid_model.h"

namespace common {

int AppendLedgerRows(grid::GridModel& grid, int count, const LedgerColumns& columns) {
  const int first = grid.rowCount();
  if (count <= 0) return first;
  grid.setRowCount(first + count);
  const int last = first + count - 1;
  grid.alignBlock(first, columns.first, last, columns.summary, grid::AlignLeft);
  grid.alignBlock(first, columns.debit, last, columns.balance, grid::AlignRight);
  grid.alignBlock(first, columns.side, last, columns.side, grid::AlignCentre);
  return first;
}

}  // namespace common
