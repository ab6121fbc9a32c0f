#include "grid/column_fit.h"

#include <algorithm>
#include <cstring>

namespace grid {

void ColumnFit::reset() {
  known_.clear();
  widest_.assign(std::size_t(std::max(model_.columnCount(), 0)), 0);
  stale_.assign(widest_.size(), 1);
  measured_.assign(widest_.size(), Measured{});
  // A grid cut back to its header is measured now, while that is cheap:
  // the rows a listing then adds are measured as they are written, not
  // again with the header at the next layout.
  if (std::int64_t(model_.rowCount()) * model_.columnCount() <= 4096)
    for (int c = 0; c < model_.columnCount(); ++c)
      if (model_.columnWidth(c) > 0) measureWhole(c);
}

void ColumnFit::measureWhole(int column) {
  widest_[column] = model_.rowCount() > 0 ? widestIn(column, 0, model_.rowCount() - 1) : 0;
  stale_[column] = 0;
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

int ColumnFit::need(int row, int column) {
  const QStringView text = model_.cellTextView(row, column);
  if (text.isEmpty() || model_.isMerged(row, column)) return 0;
  const std::uint32_t look = model_.cellLookNumber(row, column);
  const int size = int(text.size());
  Measured* last = nullptr;
  if (std::size_t(column) < measured_.size() && size <= MeasuredSize) {
    last = &measured_[std::size_t(column)];
    if (last->size == size && last->look == look &&
        std::memcmp(last->text, text.utf16(), std::size_t(size) * sizeof(char16_t)) == 0)
      return last->need;
  }
  const int width = cells_.fittedWidth(row, column, text, look);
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
  for (int c = cells.firstColumn; c <= cells.lastColumn; ++c)
    if (tracked(c))
      widest_[c] = std::max(widest_[c], widestIn(c, cells.firstRow, cells.lastRow));
}

int ColumnFit::widestIn(int column, int firstRow, int lastRow) {
  int widest = 0;
  if (firstRow == lastRow || mayBeMerged(column, firstRow, lastRow)) {
    for (int r = firstRow; r <= lastRow; ++r) widest = std::max(widest, need(r, column));
    return widest;
  }
  // Many rows, as a listing writes them: a cell holding what another one
  // held (the same stored text in the same look: a shared date, code, name
  // or number, or nothing) needs what that one needed.
  if (model_.textStamp() != knownTexts_ || model_.lookStamp() != knownLooks_) {
    known_.assign(known_.size(), Known{});
    knownTexts_ = model_.textStamp();
    knownLooks_ = model_.lookStamp();
  }
  if (known_.size() < (std::size_t(column) + 1) * KnownSlots)
    known_.resize((std::size_t(column) + 1) * KnownSlots);
  Known* known = known_.data() + std::size_t(column) * KnownSlots;
  firstRow = std::max(firstRow, 0);
  model_.cellKeys(column, firstRow, lastRow, &keys_);
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const int r = firstRow + int(i);
    const GridModel::CellKey& key = keys_[i];
    if (key.letters) continue;  // a summary or a name: needs nothing
    const std::uint64_t hash =
        (key.text ^ (std::uint64_t(key.look) << 20)) * 0x9e3779b97f4a7c15ull;
    Known& slot = known[hash >> (64 - KnownBits)];
    if (slot.need < 0 || !(slot.key == key)) {
      slot.key = key;
      slot.need = cells_.fittedWidth(r, column, model_.cellTextView(r, column), key.look);
    }
    widest = std::max(widest, slot.need);
  }
  return widest;
}

bool ColumnFit::mayBeMerged(int column, int firstRow, int lastRow) const {
  return std::any_of(model_.merges().begin(), model_.merges().end(), [&](const Block& b) {
    return b.firstColumn <= column && column <= b.lastColumn && b.firstRow <= lastRow &&
           b.lastRow >= firstRow;
  });
}

std::vector<int> ColumnFit::widths() {
  const int columns = model_.columnCount();
  if (int(widest_.size()) != columns) reset();
  std::vector<int> widths(widest_.size());
  for (int c = 0; c < columns; ++c) {
    widths[c] = model_.columnWidth(c);
    if (widths[c] <= 0) continue;
    if (stale_[c]) measureWhole(c);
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
