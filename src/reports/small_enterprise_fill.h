// The small-enterprise balance sheet and income statement: each line item of
// the shown template is looked up in `公式` and summed from the year's
// vouchers (T_ZW_Pz) up to the end date.
#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace jet {
class Connection;
}
namespace workbook {
class SheetDocument;
}
class QWidget;

namespace reports {

struct SmallEnterpriseFill {
  workbook::SheetDocument& sheet;  // the loaded template, current sheet
  jet::Connection& year;       // the account set's year database
  jet::Connection& tool;       // the tool database with `公式`
  QDate endDate;
  QString setName;  // printed in the header
};

// " and (F_Date <=#2013-05-31# or F_Date is null)": opening rows carry no date.
QString EndDateClause(const QDate& endDate);
// "2013-5-31", the header's date.
QString PlainDateText(const QDate& endDate);

// Codes the receivables analysis places instead of the formula pass.
bool HoldsAnalysedCode(const QString& clause);

// Headers and every item with a formula: opening (column 4 / 8) and closing
// (column 3 / 7) balances. The four analysed items are left to the analysis.
void FillSmallEnterpriseBalanceSheet(const SmallEnterpriseFill& fill);
// Headers and every item with a formula: the year to date (column 3) and the
// end date's month (column 4), on the side its `科目方向` names.
void FillSmallEnterpriseIncomeStatement(const SmallEnterpriseFill& fill);

// Opening ([0]) and closing ([1]) amounts of the four reclassified items, as
// the analysis gives them: both advances as negative sums.
struct ReceivablesPayables {
  double receivables[2] = {0, 0};
  double advancesReceived[2] = {0, 0};
  double payables[2] = {0, 0};
  double advancesPaid[2] = {0, 0};
};
// Writes the four items into their balance-sheet cells; zeros are not written.
void PlaceReceivablesPayables(workbook::SheetDocument& sheet, const ReceivablesPayables& result);

// The receivables analysis of the balance sheet's analysing mode, as the
// report window runs it: with itself (its hidden work area), the year
// database and the end-date clause of the fill. Returning nothing leaves the
// four items empty.
using ReceivablesPayablesAnalysis = std::function<std::optional<ReceivablesPayables>(
    QWidget& window, jet::Connection& year, const QString& endDateClause)>;

}  // namespace reports
