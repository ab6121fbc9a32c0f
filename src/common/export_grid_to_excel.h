// Writes a whole grid, header rows and hidden columns included, cell by cell
// into a new workbook saved under a name the user chooses.
#pragma once

#include "common/export_outcome.h"

class QWidget;

namespace grid {
class GridModel;
}
namespace ui {
class UiServices;
}

namespace common {

// No message on success; a save that fails is told to the user.
ExportOutcome ExportGridToExcel(const grid::GridModel& grid, ui::UiServices& ui,
                                QWidget* parent = nullptr);

}  // namespace common
