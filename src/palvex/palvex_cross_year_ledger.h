// The detail ledger of one older-edition account over a range of years: each
// year's database is opened in turn on the connection, and every year adds its
// opening row, its voucher lines and the month rows of months with movement.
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
class LedgerRowWriter;
}

namespace palvex {

class PalvexCrossYearLedger {
 public:
  // Progress: position and maximum (the difference of the years), and the
  // status text of the year being loaded ("" before the first year opens);
  // told again after each month of a year, so a window paints as it fills.
  using Progress = std::function<void(int position, int maximum, const QString& status)>;

  PalvexCrossYearLedger(jet::Connection& connection, QString installDir, QString password)
      : connection_(connection),
        installDir_(std::move(installDir)),
        password_(std::move(password)) {}

  // One teal header row and ten columns.
  static void SetUpLedgerGrid(grid::GridModel& grid);
  // The search list: "科目编码", "科目名称".
  static void SetUpSearchGrid(grid::GridModel& grid);

  // Replaces the data rows with the ledger of the code for the years of the
  // set folder from startYear to endYear. A year whose database does not open
  // adds nothing. Returns the path of the last year that opened ("" if none);
  // the connection is left there, or closed when the last attempt failed.
  QString BuildPalvexCrossYearLedger(const QString& folder, int startYear, int endYear,
                                     const QString& code, grid::GridModel& grid,
                                     const Progress& progress = {});

 private:
  void appendYear(int year, const QString& code, common::LedgerRowWriter& rows,
                  const std::function<void()>& monthDone);

  jet::Connection& connection_;
  QString installDir_;
  QString password_;
};

}  // namespace palvex
