#include "common/export_grid_to_excel.h"

#include "grid/grid_model.h"
#include "ui/ui_services.h"
#include "workbook/excel_session.h"

namespace common {

ExportOutcome ExportGridToExcel(const grid::GridModel& grid, ui::UiServices& ui, QWidget* parent) {
  const QString path = ChooseWorkbookFile(ui, parent, QStringLiteral("另存为"));
  if (path.isEmpty()) return ExportOutcome::Cancelled;

  workbook::ExcelSession excel;
  excel.add();
  excel.setCurrentSheet(1);
  // Grid row 0 lands in sheet row 1; columns past Z continue with AA, AB, ...
  for (int row = 0; row < grid.rowCount(); ++row)
    for (int column = 0; column < grid.columnCount(); ++column) {
      const QString cell = workbook::CellName(column, row);
      excel.range(cell, cell);
      excel.value(grid.cellText(row, column));
    }
  const bool saved = excel.saveAs(path);
  const QString why = excel.lastError();
  excel.close();
  excel.quit();
  if (!saved) {
    ui.message(why, parent);
    return ExportOutcome::Failed;
  }
  return ExportOutcome::Done;
}

}  // namespace common
