// The detail ledger of one older-edition account for one year: the opening
// row, then per month every voucher line of the account and its sub-accounts
// with a running balance, the month total and the total since January.
#pragma once

#include <QString>
#include <optional>

#include "palvex/ledger_queries.h"

namespace jet {
class Connection;
}
namespace grid {
class GridModel;
}

namespace palvex {

class DetailLedger {
 public:
  explicit DetailLedger(jet::Connection& connection) : connection_(connection) {}

  // Two header rows, nine columns, "字" and "号" under "凭 证", teal header.
  // yearText goes into cell (0,0) as year + "年".
  static void SetUpLedgerGridHeader(grid::GridModel& grid, const QString& yearText);

  // The account of an exact code, for the account combo.
  std::optional<PalvexAccount> LookupAccount(const QString& code);

  // Replaces the data rows with the ledger of the code in the year.
  void BuildDetailLedger(const QString& code, const QString& yearText, grid::GridModel& grid);

 private:
  jet::Connection& connection_;
};

}  // namespace palvex
