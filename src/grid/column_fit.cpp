#include "grid/column_fit.h"

#include <algorithm>
#include <cstring>

namespace grid {

void ColumnFit::reset() {
  widest_.assign(std::size_t(std::max(model_.columnCount(), 0)), 0);
  stale_.assign(widest_.size(), 1);
  measured_.assign(widest_.size(), Measured{});
}

bool ColumnFit::tracked(int column) {
  if (int(widest_.size()) != model_.columnCount()) reset();
  if (stale_[column]) return false;
  // A hidden column is measured when it is shown again, if ever.
  if (model_.columnWidth(column) <= 0) {
    stale_[column] = 1;
    return false;
  }
  return true;
}

int ColumnFit::need(int row, int column, bool mayBeMerged) {
  const QStringView text = model_.cellTextView(row, column);
  if (text.isEmpty() || (mayBeMerged && model_.isMerged(row, column))) return 0;
  const std::uint32_t look = model_.cellLookNumber(row, column);
  const int size = int(text.size());
  Measured* last = nullptr;
  if (std::size_t(column) < measured_.size() && size <= MeasuredSize) {
    last = &measured_[std::size_t(column)];
    if (last->size == size && last->look == look &&
        std::memcmp(last->text, text.utf16(), std::size_t(size) * sizeof(char16_t)) == 0)
      return last->need;
  }
  const int width = GridCellPainter::IsFitted(text) ? cells_.textWidth(row, column) : 0;
  if (last) {
    last->look = look;
    last->size = size;
    last->need = width;
    std::memcpy(last->text, text.utf16(), std::size_t(size) * sizeof(char16_t));
  }
  return width;
}

void ColumnFit::cellsChanging(const Block& cells) {
  for (int c = cells.firstColumn; c <= cells.lastColumn; ++c) {
    if (!tracked(c)) continue;
    for (int r = cells.firstRow; r <= cells.lastRow; ++r) {
      // The widest text going, or one as wide: the column is measured again.
      const int width = need(r, c);
      if (width > 0 && width >= widest_[c]) {
        stale_[c] = 1;
        break;
      }
    }
  }
}

void ColumnFit::cellsChanged(const Block& cells) {
  for (int c = cells.firstColumn; c <= cells.lastColumn; ++c) {
    if (!tracked(c)) continue;
    for (int r = cells.firstRow; r <= cells.lastRow; ++r)
      widest_[c] = std::max(widest_[c], need(r, c));
  }
}

std::vector<int> ColumnFit::widths() {
  const int columns = model_.columnCount();
  if (int(widest_.size()) != columns) reset();
  std::vector<int> widths(widest_.size());
  for (int c = 0; c < columns; ++c) {
    widths[c] = model_.columnWidth(c);
    if (widths[c] <= 0) continue;
    if (stale_[c]) {
      // Merges are few (a totals row): a column none of them covers asks
      // no cell of its own whether it is merged.
      const bool mayBeMerged =
          std::any_of(model_.merges().begin(), model_.merges().end(),
                      [c](const Block& b) { return b.firstColumn <= c && c <= b.lastColumn; });
      int widest = 0;
      for (int r = 0, rows = model_.rowCount(); r < rows; ++r)
        widest = std::max(widest, need(r, c, mayBeMerged));
      widest_[c] = widest;
      stale_[c] = 0;
    }
    widths[c] = std::max(widths[c], widest_[c]);
  }
  for (const Block& b : model_.merges()) {
    const QStringView text = model_.cellTextView(b.firstRow, b.firstColumn);
    if (text.isEmpty() || !GridCellPainter::IsFitted(text)) continue;
    int shown = 0, last = -1;
    for (int c = b.firstColumn; c <= b.lastColumn && c < columns; ++c) {
      if (widths[c] <= 0) continue;
      shown += widths[c];
      last = c;
    }
    const int need = cells_.textWidth(b.firstRow, b.firstColumn);
    if (last >= 0 && need > shown) widths[last] += need - shown;
  }
  return widths;
}

std::vector<int> FittedColumnWidths(const GridModel& model) { return ColumnFit(model).widths(); }

}  // namespace grid
