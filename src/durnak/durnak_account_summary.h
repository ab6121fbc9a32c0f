// The account summary of one newer-edition year: every account of the chart
// with its class's normal direction, opening balance, debit and credit from
// month 1 to an end month and in that month, and the closing balance, each
// account summed with all its sub-accounts from the voucher lines.
#pragma once

#include <QString>
#include <functional>

namespace jet {
class Connection;
}
namespace grid {
class GridModel;
}

namespace durnak {

class DurnakAccountSummary {
 public:
  // Position and maximum of the step that is running.
  using Progress = std::function<void(int position, int maximum)>;

  explicit DurnakAccountSummary(jet::Connection& yearDatabase) : connection_(yearDatabase) {}

  // Emptied to the header row of nine columns.
  static void SetUpDurnakSummaryGrid(grid::GridModel& grid);

  // Lists the chart into an emptied grid, then fills the amounts.
  void LoadDurnakAccountSummary(int endMonth, grid::GridModel& grid, const Progress& progress = {});
  // The direction and amounts of every listed account up to endMonth.
  void ComputeAccountBalances(int endMonth, grid::GridModel& grid, const Progress& progress = {});

 private:
  jet::Connection& connection_;
};

// What a save to the reconciliation table came to.
struct ReportTableSave {
  bool saved = false;  // committed: the table holds the grid's rows
  // Why it was not, for the user: the statement of a row that could not be
  // stored, or the engine's error. Empty when the table could not be emptied,
  // which ends the save without a word.
  QString error;
};

// Replaces the rows of `科目对账表` of the tool database open on toolDatabase
// with one row per data row of a summary grid, all or nothing: the report
// tools read the table as one period's figures, so a save that cannot store
// every row leaves the old rows in place rather than some of the new.
// period is the `截止月份` text of every row, e.g. "2013年12月份".
ReportTableSave SaveSummaryToReportTable(jet::Connection& toolDatabase, const grid::GridModel& grid,
                                         const QString& period);

// "2013年12月份".
QString ReportPeriodText(const QString& year, const QString& month);

}  // namespace durnak
