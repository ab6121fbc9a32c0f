// The treasury cash-flow monthly report: every line names an account code of
// the reconciliation table, with a marker word beside it saying which figure
// of the account it wants; the figures go in as whole ten-thousands.
#pragma once

#include <QString>
#include <functional>

#include "workbook/workbook.h"

namespace jet {
class RecordSet;
}
namespace workbook {
class SheetDocument;
}

namespace reports {

// The report's section of the column-letter settings.
inline const QString CashFlowColumnSection = QStringLiteral("库存现金流月报");

// "czkkyb.xls", in the program's Template folder (ReportWorkbookPath).
QString CashFlowTemplateFileName();
workbook::Workbook BuildCashFlowTemplate();

// The reconciliation-table column a marker word names; "" for any other word.
QString CashFlowMarkerColumn(const QString& marker);

struct CashFlowFillHooks {
  std::function<void(const QString& message)> failed;  // one failed look-up
  std::function<void()> rowDone;                       // after every row visited
};

// Fills the current-period column of the shown sheet from the reconciliation
// table (through records, bound to the tool database) and writes the title
// into A1. Returns the period of the last code found ("" when none was).
QString FillCashFlowSheet(workbook::SheetDocument& sheet, jet::RecordSet& records, int codeColumn,
                          int monthColumn, const CashFlowFillHooks& hooks = {});

}  // namespace reports
