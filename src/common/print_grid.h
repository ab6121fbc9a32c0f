// The grid's print command as the windows offer it: the print dialog, then
// the grid under its print title.
#pragma once

#include "grid/grid_model.h"

class QWidget;

namespace ui {
class UiServices;
}

namespace common {

// Returns the number of pages printed; 0 when the user cancelled or the
// printer could not be started.
int PrintGrid(ui::UiServices& ui, const grid::GridModel& grid, QWidget* parent = nullptr);

}  // namespace common
