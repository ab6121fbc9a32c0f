// The account summary of one older-edition year: every account of the chart
// with its stored direction, opening balance, debit and credit of months 1 to
// an end month and the signed balance at the end of that month, all taken
// from the account's own T_KMHZ row.
#pragma once

#include <functional>

namespace jet {
class Connection;
}
namespace grid {
class GridModel;
}

namespace palvex {

class PalvexAccountSummary {
 public:
  // Position and maximum of the step that is running.
  using Progress = std::function<void(int position, int maximum)>;

  explicit PalvexAccountSummary(jet::Connection& connection) : connection_(connection) {}

  // Emptied to the header row of seven columns.
  static void SetUpPalvexSummaryGrid(grid::GridModel& grid);

  // Lists the chart into an emptied grid, then fills the totals.
  void LoadPalvexAccountSummary(int endMonth, grid::GridModel& grid, const Progress& progress = {});
  // The amounts of every listed account; an account without a T_KMHZ row
  // keeps its code and name only.
  void FillAccountSummaryTotals(int endMonth, grid::GridModel& grid, const Progress& progress = {});

 private:
  jet::Connection& connection_;
};

}  // namespace palvex
