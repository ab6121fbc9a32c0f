// The general ledger of one older-edition account for one year: the opening
// row and, for every month, the month total and the total since January, all
// from the account's T_KMHZ row.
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

class GeneralLedger {
 public:
  explicit GeneralLedger(jet::Connection& connection) : connection_(connection) {}

  // Two header rows and nine columns; cell (0,0) reads "年".
  static void SetUpLedgerGridHeader(grid::GridModel& grid);

  // The account a typed code stands for: the first account whose code begins
  // with it. The ledger is built for that account's code.
  std::optional<PalvexAccount> ResolveTypedCode(const QString& typed);

  // Replaces the data rows with the ledger of the exact code: 25 rows below
  // the two header rows, amounts with thousands separators.
  void BuildGeneralLedger(const QString& code, grid::GridModel& grid);

 private:
  jet::Connection& connection_;
};

}  // namespace palvex
