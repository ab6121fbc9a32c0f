// The widths columns are shown and printed with: each column's own width, or
// more where a text without letters in it (an amount, a date, a code, a
// sign, a voucher number) would not fit, so that no digit is ever cut off.
// A view keeps them as cells are written, measuring only what changed.
#pragma once

#include <cstdint>
#include <vector>

#include "grid/grid_cell_painter.h"
#include "grid/grid_model.h"

namespace grid {

// Keeps each column's widest letter-free text as the grid tells what it
// changes (GridObserver's cell events are forwarded here). A column whose
// widest text may have gone (overwritten, deleted, merged over, or the grid
// reset) is measured again when its width is next asked for.
class ColumnFit {
 public:
  explicit ColumnFit(const GridModel& model) : model_(model), cells_(model) { reset(); }

  void cellsChanging(const Block& cells);
  void cellsChanged(const Block& cells);
  void reset();

  // Each column's own width, grown to its widest letter-free text; a cell
  // merged over several columns widens the last shown one of them. Texts with
  // letters (summaries, names) keep the column's width and show whole in a
  // tool tip. Hidden columns (width 0 or less) stay hidden.
  std::vector<int> widths();

 private:
  static constexpr int MeasuredSize = 32;
  // What a cell asks of its column: 0 when empty, merged or holding letters.
  int need(int row, int column);
  bool tracked(int column);
  // The column's widest measured again over all its cells.
  void measureWhole(int column);
  // The widest need of the column's cells between these rows.
  int widestIn(int column, int firstRow, int lastRow);
  // Whether any merge covers the column between these rows.
  bool mayBeMerged(int column, int firstRow, int lastRow) const;

  const GridModel& model_;
  GridCellPainter cells_;
  std::vector<int> widest_;  // per column, over its cells that are measured
  std::vector<char> stale_;  // the column's widest is to be measured again
  // The last short text measured in each column: listings repeat a text
  // down a column (a day's date, a voucher's number, an account's code).
  struct Measured {
    std::uint32_t look = 0;
    int size = -1;  // -1: none
    int need = 0;
    char16_t text[MeasuredSize];
  };
  std::vector<Measured> measured_;
  // What cells of each column needed, by their keys, while the grid's texts
  // and looks keep their stamps.
  struct Known {
    GridModel::CellKey key;
    int need = -1;  // -1: none
  };
  static constexpr int KnownBits = 8;
  static constexpr std::size_t KnownSlots = std::size_t(1) << KnownBits;
  std::vector<Known> known_;  // KnownSlots per column
  std::vector<GridModel::CellKey> keys_;  // of the cells being fitted
  std::uint64_t knownTexts_ = 0;
  std::uint64_t knownLooks_ = 0;
};

// The same widths measured afresh, for a grid that no view keeps (printing).
std::vector<int> FittedColumnWidths(const GridModel& model);

}  // namespace grid
