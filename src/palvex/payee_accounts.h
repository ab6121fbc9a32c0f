// The payee units' bank accounts of an older-edition year (table T_dwk): all
// of them or those whose name, bank or account number contains a text, and
// the workbook the list is exported to.
#pragma once

#include <QString>
#include <functional>

namespace jet {
class Connection;
class RecordSet;
}  // namespace jet
namespace grid {
class GridModel;
}

namespace palvex {

class PayeeAccounts {
 public:
  explicit PayeeAccounts(jet::Connection& connection) : connection_(connection) {}

  // One header row and four columns.
  static void SetUpPayeeGrid(grid::GridModel& grid);
  // The field a search item names: "单位名称", "开户银行" or "银行账号"; "" otherwise.
  static QString PayeeSearchField(const QString& item);

  // The grid lists every unit, or those whose chosen field contains the text,
  // by unit number. A statement that cannot run leaves the header alone.
  void ShowAllPayeeAccounts(grid::GridModel& grid);
  void SearchPayeeAccounts(const QString& item, const QString& text, grid::GridModel& grid);
  static void FillPayeeGrid(jet::RecordSet& records, grid::GridModel& grid);

  // A new workbook with the export's own header and every grid row below it,
  // every cell as text so account numbers keep all their digits. rowWritten
  // runs after each grid row. False with the reason when it cannot be saved.
  static bool WritePayeeWorkbook(const grid::GridModel& grid, const QString& path,
                                 QString* error = nullptr,
                                 const std::function<void()>& rowWritten = {});

 private:
  void list(const QString& sql, grid::GridModel& grid);

  jet::Connection& connection_;
};

}  // namespace palvex
