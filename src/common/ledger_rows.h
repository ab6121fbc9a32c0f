// The line rows the ledgers of both editions append: texts to the left,
// amounts and balance to the right, the balance's side centred.
#pragma once

namespace grid {
class GridModel;
}

namespace common {

// A ledger's columns: texts from `first` to `summary`, amounts from `debit`
// to `balance`, and `side` among them.
struct LedgerColumns {
  int first, summary, debit, balance, side;
};

// Appends `count` rows aligned as a ledger's lines; gives the first one's
// index (the row count when `count` is 0). A month's lines take theirs at
// once, not a row at a time.
int AppendLedgerRows(grid::GridModel& grid, int count, const LedgerColumns& columns);

}  // namespace common
