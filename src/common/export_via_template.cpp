// ExportViaTemplate and the table of the seven template exports. Everything
// that differs between the exporting windows is a row of that table; the
// procedure itself is written once.
#include "common/export_via_template.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <array>
#include <vector>

#include "common/export_templates.h"
#include "common/fill_progress.h"
#include "grid/grid_model.h"
#include "platform/memory.h"
#include "ui/ui_services.h"
#include "workbook/excel_session.h"
#include "workbook/read_workbook.h"
#include "workbook/xlsx_writer.h"

namespace common {

namespace {

enum class Header { Account, Period };

struct ExportRule {
  TemplateExporter exporter;
  ExportTemplate file;
  Header header;
  const char* headerFirst;
  const char* headerLast;
  int firstGridRow;              // the grid's header rows are not exported
  int sheetRowOffset;            // sheet row (from 1) of grid row r is r + offset
  std::vector<int> gridColumns;  // one per sheet column from A
  bool ledger;                   // row height, vertical centre, year cell, signature, message
  const char* signatureLast;     // signature spans H to this column
};

const std::array<ExportRule, 7>& Rules() {
  static const std::array<ExportRule, 7> rules{{
      {TemplateExporter::GeneralLedger,
       ExportTemplate::GeneralLedger,
       Header::Account,
       "A3",
       "A3",
       2,
       4,
       {0, 1, 2, 3, 4, 5, 6, 7, 8},
       true,
       "I"},
      {TemplateExporter::DetailLedger,
       ExportTemplate::DetailLedger,
       Header::Account,
       "A3",
       "A3",
       2,
       4,
       {0, 1, 2, 3, 4, 5, 6, 7, 8},
       true,
       "I"},
      {TemplateExporter::PalvexCrossYearLedger,
       ExportTemplate::CrossYearLedger,
       Header::Account,
       "A3",
       "A3",
       1,
       5,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       true,
       "J"},
      {TemplateExporter::DurnakCrossYearLedger,
       ExportTemplate::CrossYearLedger,
       Header::Account,
       "A3",
       "A3",
       1,
       5,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
       true,
       "J"},
      {TemplateExporter::PalvexAccountSummary,
       ExportTemplate::AccountSummary,
       Header::Period,
       "D2",
       "E2",
       1,
       3,
       {0, 1, 2, 3, 4, 5, 6},
       false,
       nullptr},
      // The month's own debit and credit (grid columns 6 and 7) have no place
      // in the template; the closing balance goes under its heading.
      {TemplateExporter::DurnakAccountSummary,
       ExportTemplate::AccountSummary,
       Header::Period,
       "D2",
       "E2",
       1,
       3,
       {0, 1, 2, 3, 4, 5, 8},
       false,
       nullptr},
      {TemplateExporter::BalanceSheet,
       ExportTemplate::BalanceSheet,
       Header::Period,
       "A2",
       "D2",
       1,
       4,
       {0, 1, 2, 3},
       false,
       nullptr},
  }};
  return rules;
}

const ExportRule& RuleFor(TemplateExporter exporter) {
  for (const auto& rule : Rules())
    if (rule.exporter == exporter) return rule;
  return Rules().front();
}

// The template under target, written whole so that a failed copy leaves an
// earlier file of that name as it was. An .xlsx template is copied byte for
// byte; a user's Excel 97 template is read and written as the .xlsx workbook
// the target is.
bool CopyWhole(const QString& from, const QString& target, QString* error) {
  QFile source(from);
  if (!source.open(QIODevice::ReadOnly)) {
    *error = source.errorString();
    return false;
  }
  const QByteArray bytes = source.readAll();
  if (!bytes.startsWith("PK")) {
    const workbook::ReadResult read = workbook::ReadWorkbookBytes(bytes);
    if (!read.ok()) {
      *error = read.error;
      return false;
    }
    return workbook::WriteXlsx(read.workbook, target, error);
  }
  QSaveFile copy(target);
  if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) < 0 || !copy.commit()) {
    *error = copy.errorString();
    return false;
  }
  return true;
}

}  // namespace

ExportOutcome ExportViaTemplate(ui::UiServices& ui, const QString& programDirectory,
                                QWidget* parent, TemplateExporter exporter,
                                const grid::GridModel& grid, const ExportHeaderTexts& texts) {
  const ExportRule& rule = RuleFor(exporter);

  const QString target = ChooseWorkbookFile(ui, parent, QStringLiteral("另存为"));
  if (target.isEmpty()) return ExportOutcome::Cancelled;

  // The reasons come worded for the user; no closing message follows them.
  auto fail = [&](const QString& text) {
    ui.message(text, parent);
    return ExportOutcome::Failed;
  };

  QString error;
  const QString templatePath = EnsureExportTemplate(programDirectory, rule.file, &error);
  if (templatePath.isEmpty()) return fail(error);
  if (!CopyWhole(templatePath, target, &error))
    return fail(
        QStringLiteral("无法复制模板“%1”到“%2”：%3")
            .arg(QDir::toNativeSeparators(templatePath), QDir::toNativeSeparators(target), error));

  workbook::ExcelSession excel(&ui);
  if (!excel.open(target)) return fail(excel.lastError());
  excel.setCurrentSheet(1);

  excel.range(QString::fromLatin1(rule.headerFirst), QString::fromLatin1(rule.headerLast));
  excel.value(rule.header == Header::Account
                  ? QStringLiteral("科目：") + texts.account
                  : texts.year + QStringLiteral("年") + texts.month + QStringLiteral("月止"));
  // The ledger templates' year heading shows the ledger's own year, the text
  // its grid carries over the month and day columns.
  if (rule.ledger && rule.file != ExportTemplate::CrossYearLedger &&
      !grid.cellText(0, 0).isEmpty()) {
    excel.range(QStringLiteral("A4"), QStringLiteral("A4"));
    excel.value(grid.cellText(0, 0));
  }

  // The data rows go straight into the file as it is saved, one at a time.
  const int rows = std::max(grid.rowCount() - rule.firstGridRow, 0);
  FillProgress progress(parent, {});
  progress.open();
  const QString first = workbook::CellName(0, rule.firstGridRow + rule.sheetRowOffset - 1);
  excel.range(first, first);
  workbook::ExcelSession::RowStream stream;
  stream.rows = rows;
  stream.columns = int(rule.gridColumns.size());
  if (rule.ledger) stream.height = 20;
  stream.text = [&](int i, int c) {
    return grid.cellText(rule.firstGridRow + i, rule.gridColumns[std::size_t(c)]);
  };
  stream.look = [&rule](workbook::Style& style) {
    if (rule.ledger) style.vertical = workbook::VAlign::Centre;
    const workbook::Border thin{workbook::LineStyle::Thin, 0x000000};
    style.left = style.right = style.top = style.bottom = thin;
  };
  stream.written = [&progress, rows](int i) { progress.step(i + 1, rows); };
  excel.streamRows(std::move(stream));

  if (rule.ledger) {
    const QString row =
        QString::number(std::max(grid.rowCount(), rule.firstGridRow) + rule.sheetRowOffset);
    excel.range(QStringLiteral("H") + row, QString::fromLatin1(rule.signatureLast) + row);
    excel.horizontalAlignment(workbook::excel::Right);
    excel.merge();
    excel.value(QStringLiteral("【Kestrune软件】"));
  }

  // Showing the workbook saves it; the user sees it only once it is complete.
  const bool shown = excel.visible(true);
  const QString why = excel.lastError();
  excel.close();
  progress.close();
  platform::ReleaseFreedMemory();
  if (!shown) return fail(why);
  if (rule.ledger) ui.message(QStringLiteral("排版导出完成,请按保存!"), parent);
  return ExportOutcome::Done;
}

}  // namespace common
