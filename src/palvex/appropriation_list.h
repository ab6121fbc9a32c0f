// The appropriation vouchers of an older-edition year (T_bkpz): every
// appropriation, or one row per paying bank with its total, selected by a
// range of months or by a range of appropriation numbers, always closed by a
// totals row.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace jet {
class Connection;
}
namespace grid {
class GridModel;
}

namespace palvex {

enum class AppropriationMode { Detail, BankSummary };

class AppropriationList {
 public:
  explicit AppropriationList(jet::Connection& connection) : connection_(connection) {}

  // The grid cut to its centred header row, laid out for the mode.
  static void SetUpAppropriationGrid(AppropriationMode mode, grid::GridModel& grid);
  // " and F_month='07'", or " and (F_month='10' or F_month='11' or F_month='12')";
  // nothing when the first month lies after the last.
  static std::optional<QString> MonthClause(int firstMonth, int lastMonth);

  // Between the months of two dates of one year; false, with the grid left
  // alone, when the dates lie in different years. `onlyPosted` keeps the
  // bank summary to appropriations already turned into vouchers.
  bool QueryAppropriations(AppropriationMode mode, const QDate& from, const QDate& to,
                           bool onlyPosted, grid::GridModel& grid);
  // Between two appropriation numbers (compared as text) for the banks whose
  // code begins with `bankCode` ("" for every bank), in any month.
  void RunAdvancedAppropriationQuery(AppropriationMode mode, const QString& firstNumber,
                                     const QString& lastNumber, const QString& bankCode,
                                     grid::GridModel& grid);

  // The paying banks the advanced query offers: "code [name]" for every
  // account under 101.
  QStringList ListPayingBankItems();

  // What the status bar and the seal register tell of the grid: the number
  // of listed rows and the totals row's amount ("0.00" before any query).
  static int ListedCount(const grid::GridModel& grid);
  static QString TotalText(const grid::GridModel& grid);

 private:
  // The rows `where` selects, or, with `months`, the rows of `year` in those
  // months (`where` then narrows the bank summary only).
  struct Selection {
    QString where, summaryWhere;
    QString year;
    QStringList months;
  };
  void fill(AppropriationMode mode, const Selection& selection, grid::GridModel& grid);
  QString bankText(const QString& bank);

  jet::Connection& connection_;
};

}  // namespace palvex
