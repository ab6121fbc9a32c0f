#include "common/export_grid_to_excel.h"

#include <algorithm>

#include "common/fill_progress.h"
#include "grid/grid_cell_painter.h"
#include "grid/grid_model.h"
#include "platform/memory.h"
#include "ui/ui_services.h"
#include "workbook/excel_session.h"

namespace common {

namespace {

// The sheet's column widths, in characters of its default font, from the
// grid's: at least the grid's width at about seven pixels a character, and
// wide enough for the longest text without letters (an amount, a date, a
// code), which a spreadsheet would otherwise show as "###" or cut. Texts
// with letters keep the grid's width, as the grid shows them. A column the
// grid hides stays hidden.
void SetColumnWidths(workbook::Sheet& sheet, const grid::GridModel& grid) {
  for (int c = 0; c < grid.columnCount(); ++c) {
    const int pixels = grid.columnWidth(c);
    if (pixels <= 0) {
      sheet.setColumnWidth(c, 0);
      sheet.columns()[c].hidden = true;
      continue;
    }
    qsizetype longest = 0;
    for (int r = 0; r < grid.rowCount(); ++r) {
      const QString text = grid.cellText(r, c);
      if (text.size() <= longest) continue;
      if (grid::GridCellPainter::IsFitted(text)) longest = text.size();
    }
    sheet.setColumnWidth(c, std::max(pixels / 7.0, longest ? double(longest) + 2 : 0.0));
  }
}

}  // namespace

ExportOutcome ExportGridToExcel(const grid::GridModel& grid, ui::UiServices& ui, QWidget* parent) {
  const QString path = ChooseWorkbookFile(ui, parent, QStringLiteral("另存为"));
  if (path.isEmpty()) return ExportOutcome::Cancelled;

  FillProgress progress(parent, {});
  progress.open();
  workbook::ExcelSession excel;
  excel.add();
  excel.setCurrentSheet(1);
  SetColumnWidths(excel.workbook()->sheet(0), grid);
  // Grid row 0 lands in sheet row 1; columns past Z continue with AA, AB, ...
  // The rows go straight into the file as it is saved.
  excel.range(QStringLiteral("A1"), QStringLiteral("A1"));
  workbook::ExcelSession::RowStream stream;
  stream.rows = grid.rowCount();
  stream.columns = grid.columnCount();
  stream.digitsAsText = true;
  stream.text = [&grid](int row, int column) { return grid.cellText(row, column); };
  stream.written = [&progress, rows = grid.rowCount()](int row) { progress.step(row + 1, rows); };
  excel.streamRows(std::move(stream));
  const bool saved = excel.saveAs(path);
  const QString why = excel.lastError();
  excel.close();
  excel.quit();
  progress.close();
  platform::ReleaseFreedMemory();
  if (!saved) {
    ui.message(why, parent);
    return ExportOutcome::Failed;
  }
  return ExportOutcome::Done;
}

}  // namespace common
