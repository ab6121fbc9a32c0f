// Saved tables: a printable form (the seal-use register beside the program)
// kept as a small JSON document and loaded into a GridModel, which then takes
// cell texts by (row, column) and prints as any grid does.
//
//   {"rows": 9, "columns": 6, "columnWidths": [90, ...], "rowHeights": [40, ...],
//    "gridLines": 3, "font": "宋体", "fontSize": 12,
//    "merges": [[0, 0, 0, 5], ...],            first row, column, last row, column
//    "cells": [{"row": 0, "column": 0, "text": "...",
//               "align": 2, "fontSize": 18, "style": 1}, ...]}
//
// No header rows: every row is body. Sizes are pixels; align and style codes
// are those of GridModel.
#pragma once

#include <QString>

namespace grid {

class GridModel;

// Replaces the grid's whole content with the table saved at `path`. On
// failure the grid is left empty (no rows, no columns) and `error` says why.
bool LoadTableFile(const QString& path, GridModel& grid, QString* error = nullptr);

}  // namespace grid
