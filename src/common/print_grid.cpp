/*
 * Shows a print dialog through UiServices and, if the user accepts it, prints the grid with
 * GridPrinter, returning its page count, or 0 when cancelled.
 */
#include "common/print_grid.h"

#include <QPrintDialog>
#include <QPrinter>

#include "grid/grid_printer.h"
#include "ui/ui_services.h"

namespace common {

int PrintGrid(ui::UiServices& ui, const grid::GridModel& grid, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, parent);
  if (ui.runModal(dialog) != QDialog::Accepted) return 0;
  return grid::GridPrinter(grid).print(printer);
}

}  // namespace common
