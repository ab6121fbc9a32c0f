// The older edition's work log, T_GZRZ of a year database: its listing, and
// the deletion of entries by entry date and content, which is the one change
// the program makes to a file of the package.
#pragma once

#include <QString>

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
  // its header.
  bool LoadWorkLog(const QString& path, const QString& password, grid::GridModel& grid);

  // Deletes every entry of the year file with the given entry date (as
  // column 4 shows it) and content. True only when entries were there and
  // are gone.
  bool DeleteWorkLogEntries(const QString& path, const QString& password,
                            const QString& entryDateText, const QString& content);

 private:
  int countEntries(const QString& where);

  jet::ExternalDatabase& database_;
};

}  // namespace palvex
