// The report workbooks the report windows show and fill. They are the
// user's: each window takes the workbook of its name from the Template folder
// beside the program, and only when there is none does the program author
// one and write it there.
#pragma once

#include <QString>
#include <functional>

#include "reports/report_formulas.h"
#include "workbook/workbook.h"

class QWidget;

namespace ui {
class UiServices;
}
namespace workbook {
class SheetDocument;
}

namespace reports {

// The workbook of `fileName` ("yb.xls", "czkkyb.xls") in the Template folder
// of `runDirectory`: the user's .xls or .xlsx of that base name, either
// matched without regard to letter case, the .xls first when both are there.
// Only when neither exists is `authored` written there as the .xlsx. Empty,
// with the reason in `error`, when that cannot be written.
QString ReportWorkbookPath(const QString& runDirectory, const QString& fileName,
                           const std::function<workbook::Workbook()>& authored,
                           QString* error = nullptr);

// Shows that workbook in `sheet`, its path in `path`. False, with the message
// for the user in `error`, when it cannot be written or read; the sheet is
// then empty rather than showing an earlier report.
bool LoadReportWorkbook(workbook::SheetDocument& sheet, const QString& runDirectory,
                        const QString& fileName,
                        const std::function<workbook::Workbook()>& authored, QString* error,
                        QString* path = nullptr);

// After a fill: tells the user of the formulas its writes made stale that
// could not be recalculated (they show #N/A), naming the first; nothing when
// every one was.
void TellUnevaluatedFormulas(ui::UiServices& ui, workbook::SheetDocument& sheet, QWidget* parent);

// The small-enterprise reports: "zcfzb.xls", "llb.xls", "xjllb.xls".
QString ReportTemplateFileName(ReportType type);
workbook::Workbook BuildReportTemplate(ReportType type);

}  // namespace reports
