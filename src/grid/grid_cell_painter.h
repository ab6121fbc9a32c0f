// Paints one cell or merged block of a GridModel: background, text in the
// cell's font, colour and alignment, and the grid lines on its bottom and
// right edges. Shared by the screen view and printing so both look alike.
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QRect>

#include "grid/grid_model.h"

class QPainter;

namespace grid {

class GridCellPainter {
 public:
  explicit GridCellPainter(const GridModel& model) : model_(model) {}

  // `rect` covers the whole block whose first cell is given; a valid tint is
  // laid over the background (the view marks the current row with it).
  void paint(QPainter& painter, const Block& block, const QRect& rect, const QColor& tint = {});

  static QColor ToQColor(Colour colour);

 private:
  const QFont& fontFor(int row, int column);

  const GridModel& model_;
  QHash<QString, QFont> fonts_;
};

}  // namespace grid
