// The template exports of the ledger, cross-year ledger, account-summary and
// balance-sheet windows: the window's template is copied to the file the user
// names, the header cell and the grid's data rows are written into the copy,
// every written cell gets a thin border, and the saved workbook is shown.
#pragma once

#include <QString>

#include "common/export_outcome.h"

class QWidget;

namespace grid {
class GridModel;
}

namespace common {

struct AppContext;

enum class TemplateExporter {
  GeneralLedger,
  DetailLedger,
  PalvexCrossYearLedger,
  DurnakCrossYearLedger,
  PalvexAccountSummary,
  DurnakAccountSummary,
  BalanceSheet,
};

// The window's texts that go into the template's header: the account (as the
// account combo shows it) for the ledgers, the year and month for the others.
struct ExportHeaderTexts {
  QString account;
  QString year;
  QString month;
};

// Failures (a template that cannot be written, a copy or save that fails) are
// told to the user and end the export without its closing message.
ExportOutcome ExportViaTemplate(const AppContext& context, QWidget* parent,
                                TemplateExporter exporter, const grid::GridModel& grid,
                                const ExportHeaderTexts& texts);

inline ExportOutcome ExportLedgerToExcel(const AppContext& context, QWidget* parent,
                                         TemplateExporter ledger, const grid::GridModel& grid,
                                         const QString& account) {
  return ExportViaTemplate(context, parent, ledger, grid, {account, {}, {}});
}
inline ExportOutcome ExportCrossYearLedgerToExcel(const AppContext& context, QWidget* parent,
                                                  TemplateExporter ledger,
                                                  const grid::GridModel& grid,
                                                  const QString& account) {
  return ExportViaTemplate(context, parent, ledger, grid, {account, {}, {}});
}
inline ExportOutcome ExportAccountSummaryToExcel(const AppContext& context, QWidget* parent,
                                                 TemplateExporter summary,
                                                 const grid::GridModel& grid, const QString& year,
                                                 const QString& month) {
  return ExportViaTemplate(context, parent, summary, grid, {{}, year, month});
}
inline ExportOutcome ExportBalanceSheetToExcel(const AppContext& context, QWidget* parent,
                                               const grid::GridModel& grid, const QString& year,
                                               const QString& month) {
  return ExportViaTemplate(context, parent, TemplateExporter::BalanceSheet, grid,
                           {{}, year, month});
}

}  // namespace common
