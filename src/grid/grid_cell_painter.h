// Paints one cell or merged block of a GridModel: background, text in the
// cell's font, colour and alignment, and the grid lines on its bottom and
// right edges. Shared by the screen view and printing so both look alike.
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QRect>
#include <array>
#include <deque>
#include <vector>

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

  // The width a cell's text needs, padding and grid line included.
  int textWidth(int row, int column);

 private:
  struct Font {
    QFont font;
    // Advances of the ASCII characters, measured on first use: amounts and
    // dates are measured by adding them up, which keeps fitting a ledger cheap.
    std::array<qreal, 128> ascii{};
    bool asciiMeasured = false;
  };
  Font& fontFor(int row, int column);

  const GridModel& model_;
  std::deque<Font> fonts_;
  QHash<QString, Font*> fontIndex_;
  // The last font asked for: neighbouring cells nearly always share it.
  QString lastName_;
  int lastSize_ = -1, lastBits_ = -1;
  Font* last_ = nullptr;
};

// The widths the columns are shown and printed with: each column's own width,
// or more where a text without letters in it (an amount, a date, a code, a
// sign) would not fit, so that no digit is ever cut off. A cell merged over
// several columns widens the last of them. Texts with letters (summaries,
// names) keep the column's width and show whole in a tool tip. Hidden columns
// (width 0 or less) stay hidden.
std::vector<int> FittedColumnWidths(const GridModel& model);

}  // namespace grid
