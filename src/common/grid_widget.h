// The widget that shows a window's result grid, reports double-clicks and
// keeps the grid's cursor on the row the user picks.
#pragma once

#include <functional>

class QWidget;

namespace grid {
class GridModel;
}

namespace common {

QWidget* CreateGridWidget(grid::GridModel& model, QWidget* parent,
                          std::function<void()> onDoubleClick = {});

}  // namespace common
