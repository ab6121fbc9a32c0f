/*
 * Holds a workbook's cells, styles and sheet layout in memory and converts between A1-style
 * references and zero-based indexes. Sheets store cells row by row and grow them on demand through
 * cellAt, which every setter goes through, while cell only reads and never creates. A cell's style
 * comes from the cell itself, then its row, then its column, then style 0. The Workbook
 * constructor puts a default style at index 0, so style lookups always have a fallback.
 */
#include "workbook/workbook.h"

#include <QLocale>
#include <algorithm>

namespace workbook {

QString Cell::valueText() const {
  switch (type) {
    case ValueType::Empty:
      return {};
    case ValueType::Text:
    case ValueType::Error:
      return text;
    case ValueType::Boolean:
      // Any non-zero number reads as TRUE, not just 1.
      return number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case ValueType::Number:
      // Shortest text that reads back as the same double, without exponent for
      // the magnitudes a bookkeeper meets.
      return QString::number(number, 'g', QLocale::FloatingPointShortest);
  }
  return {};
}

std::optional<CellRef> ParseCellRef(const QString& text) {
  const QString t = text.trimmed();
  int i = 0;
  // A "$" is accepted before the letters and before the digits, so "$B$12" parses like "B12".
  if (i < t.size() && t[i] == u'$') ++i;
  long long column = 0;
  int letters = 0;
  while (i < t.size() && t[i].isLetter() && t[i].unicode() < 128) {
    // Letters are read as bijective base 26: "XFD" gives 24*676 + 6*26 + 4 = 16384, the highest
    // column allowed.
    column = column * 26 + (t[i].toUpper().unicode() - u'A' + 1);
    ++i;
    // The check follows the increment, so a fourth letter is refused before the column can
    // overflow.
    if (++letters > 3) return std::nullopt;
  }
  if (letters == 0) return std::nullopt;
  if (i < t.size() && t[i] == u'$') ++i;
  long long row = 0;
  int digits = 0;
  while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
    row = row * 10 + (t[i].unicode() - u'0');
    ++i;
    if (++digits > 7) return std::nullopt;
  }
  if (digits == 0 || i != t.size() || row < 1 || row > 1048576 || column > 16384)
    return std::nullopt;
  // The result is zero-based: "B12" gives column 1, row 11.
  return CellRef{int(column - 1), int(row - 1)};
}

QString ColumnLetters(int column) {
  QString letters;
  // Bijective base 26 has no zero digit, hence the n - 1 steps. Column 27 gives n = 28, which is
  // 'B', then n = 1, which is 'A', so the result is "AB". A negative column gives an empty string.
  for (int n = column + 1; n > 0; n = (n - 1) / 26) letters.prepend(QChar(u'A' + (n - 1) % 26));
  return letters;
}

QString CellName(int column, int row) { return ColumnLetters(column) + QString::number(row + 1); }

const Cell* Sheet::cell(int column, int row) const {
  // Cells outside the stored rows, or past the end of a shorter row, give null; nothing is
  // created.
  if (row < 0 || column < 0 || row >= int(rows_.size())) return nullptr;
  const auto& cells = rows_[std::size_t(row)];
  if (column >= int(cells.size())) return nullptr;
  return &cells[std::size_t(column)];
}

Cell& Sheet::cellAt(int column, int row) {
  // Negative indexes are clamped to 0 rather than refused.
  row = std::max(row, 0);
  column = std::max(column, 0);
  if (row >= int(rows_.size())) rows_.resize(std::size_t(row) + 1);
  auto& cells = rows_[std::size_t(row)];
  // Cells created as filler take the same default style as the target cell's
  // neighbours would, so a row keeps its look when it grows.
  while (int(cells.size()) <= column) {
    Cell fresh;
    // The filler column is not stored yet, so cellStyle falls through to the row style, then the
    // column style, then 0.
    fresh.style = cellStyle(int(cells.size()), row);
    cells.push_back(fresh);
    // stored_ counts every cell that is created, including filler.
    ++stored_;
  }
  return cells[std::size_t(column)];
}

void Sheet::setText(int column, int row, const QString& text) {
  Cell& c = cellAt(column, row);
  // An empty text still creates the cell, so it keeps its style.
  c.type = text.isEmpty() ? ValueType::Empty : ValueType::Text;
  c.text = text;
  c.number = 0;
  c.formula.clear();
}

void Sheet::setNumber(int column, int row, double number) {
  Cell& c = cellAt(column, row);
  c.type = ValueType::Number;
  c.text.clear();
  c.number = number;
  c.formula.clear();
}

void Sheet::setBoolean(int column, int row, bool value) {
  Cell& c = cellAt(column, row);
  c.type = ValueType::Boolean;
  c.text.clear();
  c.number = value ? 1 : 0;
  c.formula.clear();
}

void Sheet::setError(int column, int row, const QString& code) {
  Cell& c = cellAt(column, row);
  c.type = ValueType::Error;
  c.text = code;
  c.number = 0;
  c.formula.clear();
}

void Sheet::setFormula(int column, int row, const QString& formula, const Cell& cached) {
  Cell& c = cellAt(column, row);
  c.type = cached.type;
  c.text = cached.text;
  c.number = cached.number;
  // Only one leading "=" is stripped; the cached value is copied, and the cell's style is left as
  // it was.
  c.formula = formula.startsWith(u'=') ? formula.mid(1) : formula;
}

void Sheet::clearValue(int column, int row) {
  // A cell that was never stored is left absent, so clearing does not grow the row.
  if (!cell(column, row)) return;
  Cell& c = cellAt(column, row);
  c.type = ValueType::Empty;
  c.text.clear();
  c.number = 0;
  c.formula.clear();
}

int Sheet::cellStyle(int column, int row) const {
  if (const Cell* c = cell(column, row)) return c->style;
  if (auto r = rowInfo_.find(row); r != rowInfo_.end() && r->second.style) return *r->second.style;
  if (auto col = columns_.find(column); col != columns_.end()) return col->second.style;
  return 0;
}

void Sheet::setCellStyle(int column, int row, int style) { cellAt(column, row).style = style; }

int Sheet::columnCount() const {
  std::size_t n = 0;
  // This is the length of the longest stored row, so rows that differ in length are allowed.
  for (const auto& cells : rows_) n = std::max(n, cells.size());
  return int(n);
}

void Sheet::merge(const Range& range) {
  // Any merge overlapping the new range is dropped first, so merges never overlap. A single-cell
  // range only removes merges.
  unmerge(range);
  if (range.firstColumn == range.lastColumn && range.firstRow == range.lastRow) return;
  merges_.push_back(range);
}

void Sheet::unmerge(const Range& range) {
  std::erase_if(merges_, [&](const Range& m) { return m.intersects(range); });
}

const Range* Sheet::mergeAt(int column, int row) const {
  // This is a linear scan that returns the first merge containing the cell.
  for (const Range& m : merges_)
    if (m.contains(column, row)) return &m;
  return nullptr;
}

double Sheet::columnWidth(int column) const {
  auto it = columns_.find(column);
  if (it == columns_.end() || !it->second.width) return defaultColumnWidth;
  return *it->second.width;
}

void Sheet::setColumnWidth(int column, double characters) { columns_[column].width = characters; }

double Sheet::rowHeight(int row) const {
  auto it = rowInfo_.find(row);
  if (it == rowInfo_.end() || !it->second.height) return defaultRowHeight;
  return *it->second.height;
}

void Sheet::setRowHeight(int row, double points) { rowInfo_[row].height = points; }

Workbook::Workbook() { styles_.push_back(Style{}); }

int Workbook::sheetIndex(const QString& name) const {
  for (int i = 0; i < sheetCount(); ++i)
    if (sheets_[std::size_t(i)].name().compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

Sheet& Workbook::addSheet(const QString& name) { return sheets_.emplace_back(name); }

const Style& Workbook::style(int index) const {
  // An out-of-range index falls back to style 0, which the constructor always adds.
  if (index < 0 || index >= int(styles_.size())) return styles_[0];
  return styles_[std::size_t(index)];
}

int Workbook::addStyle(const Style& style) {
  // Style tables stay small (tens of entries), so a scan from the end, where
  // the styles a caller has just made sit, is cheap enough.
  for (int i = int(styles_.size()) - 1; i >= 0; --i)
    if (styles_[std::size_t(i)] == style) return i;
  styles_.push_back(style);
  return int(styles_.size()) - 1;
}

}  // namespace workbook
