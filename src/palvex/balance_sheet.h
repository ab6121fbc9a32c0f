// The balance sheet of one older-edition year up to an end month: assets and
// expenditures on the left, liabilities, net assets and revenue on the right,
// every account under its class with its signed closing balance, and a total
// row that sums each side's top-level accounts.
#pragma once

#include <QString>
#include <functional>

namespace jet {
class Connection;
}
namespace grid {
class GridModel;
}

namespace palvex {

class BalanceSheet {
 public:
  // Position and maximum of the pass that is running.
  using Progress = std::function<void(int position, int maximum)>;

  explicit BalanceSheet(jet::Connection& connection) : connection_(connection) {}

  // Header row "项目", "金额", "项目", "金额" and one empty row.
  static void SetUpBalanceSheetGrid(grid::GridModel& grid);

  // The whole sheet, rebuilt from the header row.
  void BuildBalanceSheet(int endMonth, grid::GridModel& grid, const Progress& progress = {});

  // Section titles and accounts ("code-name") in their rows; no amounts.
  void LayOutBalanceSheetRows(grid::GridModel& grid);
  // Each account's closing balance beside it; the total row's titles.
  void FillBalanceSheetAmounts(int endMonth, grid::GridModel& grid, const Progress& progress = {});
  // Each side's total of its three-character accounts, in the last row.
  static void TotalTopLevelAccounts(grid::GridModel& grid);

  // The account code of an item text: the part before its first "-"; ""
  // for section titles and blank rows.
  static QString CodeOfItem(const QString& item);

 private:
  int countAccounts(const QString& condition);
  int listAccounts(const QString& classDigit, grid::GridModel& grid, int column, int firstRow);

  jet::Connection& connection_;
};

}  // namespace palvex
