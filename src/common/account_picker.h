// The chart of accounts the account picker lists, for either edition, and its
// search by account name.
#pragma once

#include <QString>
#include <functional>

namespace jet {
class Connection;
}
namespace grid {
class GridModel;
}

namespace common {

class AccountPicker {
 public:
  // Header row "科目编码", "科目名称", "级次".
  static void SetUpPickerGrid(grid::GridModel& grid);

  // Lists every account of the edition's chart in code order below the header.
  // Progress gets the number of rows filled and the total.
  using Progress = std::function<void(int filled, int total)>;
  static void LoadDurnakAccounts(jet::Connection& connection, grid::GridModel& grid,
                                 const Progress& progress = {});
  static void LoadPalvexAccounts(jet::Connection& connection, grid::GridModel& grid,
                                 const Progress& progress = {});

  // The first row from startRow on whose name contains the text (letter case
  // counts); -1 when none does.
  static int FindAccount(const grid::GridModel& grid, const QString& text, int startRow = 1);
};

}  // namespace common
