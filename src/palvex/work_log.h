// The older edition's work log, T_GZRZ of a year database: its listing, and
// the deletion of one listed entry, which is the one change the program
// makes to a file of the package.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace jet {
class ExternalDatabase;
}
namespace grid {
class GridModel;
}

namespace palvex {

class WorkLog {
 public:
  explicit WorkLog(jet::ExternalDatabase& database) : database_(database) {}

  // One centred header row over eight columns, column 0 hidden.
  static void SetUpWorkLogGrid(grid::GridModel& grid);
  // "9:5:7" for 09:05:07; "" when hour and second are both 0.
  static QString WorkLogTimeText(double dayNumber);
  // "查询到 n 条凭证记录！" for the grid's data rows.
  static QString WorkLogCountText(const grid::GridModel& grid);
  // What the user is asked before the entries of a grid row go.
  static QString DeleteQuestion(const grid::GridModel& grid, int row);

  // Opens the year file on the database object and lists its log below the
  // header; false when the log cannot be read, the grid then holding only
  // its header and `error` saying why, the file named. `entryIds` receives
  // each listed entry's identity in the table as read, by grid row (row r
  // at r - 1).
  bool LoadWorkLog(const QString& path, const QString& password, grid::GridModel& grid,
                   std::vector<qint64>* entryIds = nullptr, QString* error = nullptr);

  // Deletes the one entry listed in `row` of `grid` under `entryId`, once the
  // year file, read anew from the disk, is seen to hold it still as listed.
  // True only when it was there and is gone; otherwise `error` says why, and
  // `listStale` tells whether the file no longer holds what was listed.
  bool DeleteWorkLogEntry(const QString& path, const QString& password, qint64 entryId,
                          const grid::GridModel& grid, int row, QString* error,
                          bool* listStale = nullptr);

 private:
  // The entry under `entryId` as the grid shows it (columns 1 to 7), empty
  // when there is none; nothing when the query fails.
  std::optional<QStringList> listedEntry(qint64 entryId);

  jet::ExternalDatabase& database_;
};

}  // namespace palvex
