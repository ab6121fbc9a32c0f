// The detail ledger of one newer-edition account over a range of years: each
// year's database is opened in turn on the connection, and every year adds its
// opening row, its voucher lines with their running balance, and the two month
// rows of every month with movement.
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

namespace durnak {

class DurnakCrossYearLedger {
 public:
  // Position and maximum (the difference of the years), and the status text
  // of the year being loaded ("" before the first year opens); told again
  // after each month of a year, so a window paints as it fills.
  using Progress = std::function<void(int position, int maximum, const QString& status)>;

  DurnakCrossYearLedger(jet::Connection& connection, QString installDir)
      : connection_(connection), installDir_(std::move(installDir)) {}

  // A teal header row and eleven columns; the last one, of width 0, carries
  // the signed running balance from row to row.
  static void SetUpLedgerGrid(grid::GridModel& grid);
  // The search list: "科目编码", "科目名称", no hit rows.
  static void SetUpSearchGrid(grid::GridModel& grid);

  // Replaces the data rows with the ledger of the code for the years of the
  // set from startYear to endYear. A year whose database does not open adds
  // nothing. Returns the path of the last year that opened ("" if none); the
  // connection is left there, or closed when the last year tried failed.
  QString BuildDurnakCrossYearLedger(const QString& set, int startYear, int endYear,
                                     const QString& code, grid::GridModel& grid,
                                     const Progress& progress = {});

 private:
  void appendYear(int year, const QString& code, const QString& word,
                  common::LedgerRowWriter& rows, const std::function<void()>& monthDone);
  double readOpeningBalance(const QString& code);

  jet::Connection& connection_;
  QString installDir_;
};

}  // namespace durnak
