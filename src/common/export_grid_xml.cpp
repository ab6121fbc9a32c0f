/*
 * Asks for an .xls path, writes the grid there as spreadsheet XML while a progress dialog is
 * shown, then reports the outcome to the user and returns the path, or an empty string.
 */
#include "common/export_grid_xml.h"

#include "common/fill_progress.h"
#include "platform/memory.h"
#include "ui/ui_services.h"
#include "workbook/spreadsheet_xml.h"

namespace common {

QString ExportGridAsSpreadsheetXml(ui::UiServices& ui, const grid::GridModel& grid,
                                   const QString& worksheetName, QWidget* parent) {
  const QString path = ui.saveFileName(parent, QString(), QString(),
                                       QStringLiteral("EXCEL文件 (*.xls)"), QStringLiteral("xls"));
  if (path.isEmpty()) return {};
  bool written = false;
  {
    // The block ends the progress object before freed memory is released and before either message
    // appears.
    FillProgress progress(parent, {});
    progress.open();
    written = workbook::WriteSpreadsheetXml(grid, worksheetName, path, progress.steps());
  }
  platform::ReleaseFreedMemory();
  if (!written) {
    // Whatever kept the file from being written, the user is told it is in use.
    ui.messageWithIcon(QStringLiteral("创建Excel文件失败!\n该文件正在使用！"),
                       ui::UiServices::Icon::Error, parent);
    return {};
  }
  ui.messageWithIcon(QStringLiteral("保存Excel文件成功!"), ui::UiServices::Icon::Information,
                     parent);
  return path;
}

}  // namespace common
