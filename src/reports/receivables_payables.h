// Receivables and payables sorted by the side of each code's balance: a
// receivable in credit belongs with advances received, an advance received in
// debit with receivables, and the same for payables and advances paid. Each
// pair is listed into two work grids of code, opening and closing balance.
#pragma once

#include <QString>
#include <functional>

#include "grid/grid_model.h"

namespace jet {
class Connection;
}

namespace reports {

// Opening (column "年初") and closing (column "年末") of one item.
struct ItemAmounts {
  double opening = 0;
  double closing = 0;
};

// Receivables and payables come out positive; advances received and advances
// paid negative, which the balance-sheet fill negates.
struct ReclassifiedItems {
  ItemAmounts receivables, advancesReceived, payables, advancesPaid;
};

class ReceivablesPayablesAnalyser {
 public:
  ReceivablesPayablesAnalyser();

  // Runs the four passes on the year database; endDateClause (" and ..."),
  // built by the balance-sheet fill, bounds the closing balances. A connection
  // that is not open is reported through failed ("连接失败"), and the
  // analysis goes on, yielding zeros.
  ReclassifiedItems run(jet::Connection& yearDatabase, const QString& endDateClause,
                        const std::function<void(const QString&)>& failed = {});

  // The work grids as the last pass left them (表格11, 表格22).
  grid::GridModel& firstGrid() { return first_; }
  grid::GridModel& secondGrid() { return second_; }

  // Writes the item words into the last two rows and the sums of the data
  // rows' positive and negative balances, per column, into them.
  static void SplitBalancesBySign(grid::GridModel& grid, const QString& firstWord,
                                  const QString& secondWord, bool positivesInFirst);

 private:
  grid::GridModel first_, second_;
};

}  // namespace reports
