// The five workbooks that the template exports copy and fill: two ledgers, the
// cross-year ledger, the account summary and the balance sheet. The program
// authors them itself and writes each beside itself when it is missing; a
// file already there (perhaps edited by the user) is used as it stands.
#pragma once

#include <QString>

#include "workbook/workbook.h"

namespace common {

enum class ExportTemplate {
  GeneralLedger,
  DetailLedger,
  CrossYearLedger,
  AccountSummary,
  BalanceSheet
};

// The template's own name, "tl_zz.XLT" and so on: an Excel 97 template of
// this name (in any letter case) beside the program is the user's.
QString ExportTemplateName(ExportTemplate which);
// The name the program writes its own under: "tl_zz.xlsx" and so on.
QString ExportTemplateFileName(ExportTemplate which);
workbook::Workbook BuildExportTemplate(ExportTemplate which);

// The template's path in directory: the user's (by its own name, else the
// .xlsx of that name), or the program's own written there when the user has
// none. Empty, with the reason in error, when it cannot be written.
QString EnsureExportTemplate(const QString& directory, ExportTemplate which, QString* error);

}  // namespace common
