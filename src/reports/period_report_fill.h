// Fills the fiscal monthly and ten-day reports from `科目对账表`: each report
// line carries a budget classification code, which with an account-code
// prefix in front becomes a ledger account; its yuan figure goes into the
// line in ten-thousands.
#pragma once

#include <QString>

#include "workbook/workbook.h"

namespace jet {
class RecordSet;
}
namespace workbook {
class SheetDocument;
}
namespace common {
struct AppContext;
}

namespace reports {

enum class PeriodSection { MonthlyIncome, MonthlyExpenditure, TenDayIncome, TenDayExpenditure };

// "月报收入部分" and so on: the section the column-letter dialog asks about.
QString PeriodSectionName(PeriodSection section);
QString PeriodFillCaption(PeriodSection section);
bool IsTenDaySection(PeriodSection section);

// Whether the line with code text `code` is filled; `next` is the code of the
// line below (the monthly expenditure section fills only the most detailed lines).
bool PeriodRowIsFilled(PeriodSection section, const QString& code, const QString& next);

// Length in bytes of the package's double-byte code page.
int CodePageLength(const QString& text);

struct PeriodColumns {
  int code = -1, cumulative = -1, month = -1;
};

class PeriodReportFill {
 public:
  PeriodReportFill(jet::RecordSet& records, const common::AppContext& context)
      : records_(records), context_(context) {}

  QString Query(PeriodSection section, const QString& code) const;
  // Fills row `row` when its code passes the section's test. False, with the
  // query in failedQuery, when the lookup fails; the row is then left as it was.
  bool FillRow(PeriodSection section, workbook::SheetDocument& sheet, int row,
               const PeriodColumns& columns, QString* failedQuery = nullptr);

 private:
  jet::RecordSet& records_;
  const common::AppContext& context_;
};

// The report workbook the program authors when the user has none; which is
// "yb" (monthly) or "xb" (ten-day).
workbook::Workbook BuildPeriodReportTemplate(const QString& which);

}  // namespace reports
