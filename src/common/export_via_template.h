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
namespace ui {
class UiServices;
}

namespace common {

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

// The templates live in programDirectory. Failures (a template that cannot be written, a copy or
// save that fails) are told to the user and end the export without its closing message.
ExportOutcome ExportViaTemplate(ui::UiServices& ui, const QString& programDirectory,
                                QWidget* parent, TemplateExporter exporter,
                                const grid::GridModel& grid, const ExportHeaderTexts& texts);

inline ExportOutcome ExportLedgerToExcel(ui::UiServices& ui, const QString& programDirectory,
                                         QWidget* parent, TemplateExporter ledger,
                                         const grid::GridModel& grid, const QString& account) {
  return ExportViaTemplate(ui, programDirectory, parent, ledger, grid, {account, {}, {}});
}
inline ExportOutcome ExportCrossYearLedgerToExcel(ui::UiServices& ui,
                                                  const QString& programDirectory, QWidget* parent,
                                                  TemplateExporter ledger,
                                                  const grid::GridModel& grid,
                                                  const QString& account) {
  return ExportViaTemplate(ui, programDirectory, parent, ledger, grid, {account, {}, {}});
}
inline ExportOutcome ExportAccountSummaryToExcel(ui::UiServices& ui,
                                                 const QString& programDirectory, QWidget* parent,
                                                 TemplateExporter summary,
                                                 const grid::GridModel& grid, const QString& year,
                                                 const QString& month) {
  return ExportViaTemplate(ui, programDirectory, parent, summary, grid, {{}, year, month});
}
inline ExportOutcome ExportBalanceSheetToExcel(ui::UiServices& ui, const QString& programDirectory,
                                               QWidget* parent, const grid::GridModel& grid,
                                               const QString& year, const QString& month) {
  return ExportViaTemplate(ui, programDirectory, parent, TemplateExporter::BalanceSheet, grid,
                           {{}, year, month});
}

}  // namespace common
