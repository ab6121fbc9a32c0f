// Prints a GridModel under its print title: the columns are fitted to the
// page width, the title and the header rows repeat on every page so each
// sheet reads on its own, and the body rows run on over as many pages as
// they need.
#pragma once

#include <utility>
#include <vector>

#include "grid/grid_model.h"

class QPrinter;

namespace grid {

class GridPrinter {
 public:
  explicit GridPrinter(const GridModel& model) : model_(model) {}

  // Prints onto a printer that is set up already; returns the number of pages
  // printed, 0 when the printer could not be started.
  int print(QPrinter& printer) const;

  // The first and last body row of each page when `bodyHeight` grid pixels
  // are left for body rows on a page; a grid without body rows gets one page.
  std::vector<std::pair<int, int>> pageRows(double bodyHeight) const;

 private:
  const GridModel& model_;
};

}  // namespace grid
