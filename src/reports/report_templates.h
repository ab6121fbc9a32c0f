// The three small-enterprise report workbooks the report window shows and
// fills. The program authors them itself and writes each into its Template
// folder when missing; a file already there is used as it stands.
#pragma once

#include <QString>

#include "reports/report_formulas.h"
#include "workbook/workbook.h"

namespace reports {

QString ReportTemplateFileName(ReportType type);  // "zcfzb.xlsx", "llb.xlsx", "xjllb.xlsx"
workbook::Workbook BuildReportTemplate(ReportType type);

// The template's path in `directory`; written there first when missing. Empty,
// with the reason in `error`, when it cannot be written.
QString EnsureReportTemplate(const QString& directory, ReportType type, QString* error = nullptr);

}  // namespace reports
