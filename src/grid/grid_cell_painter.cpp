#include "grid/grid_cell_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace grid {

namespace {

constexpr int kTextPadding = 2;

Qt::Alignment ToQtAlignment(int code) {
  switch (code) {
    case AlignCentre:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case AlignRight:
      return Qt::AlignRight | Qt::AlignVCenter;
    default:  // no alignment set reads like left
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

}  // namespace

QColor GridCellPainter::ToQColor(Colour colour) {
  return QColor(int(colour & 0xff), int((colour >> 8) & 0xff), int((colour >> 16) & 0xff));
}

int GridCellPainter::textWidth(int row, int column) {
  const QString text = model_.cellText(row, column);
  if (text.isEmpty()) return 0;
  Font& font = fontFor(row, column);
  qreal width = 0;
  bool ascii = true;
  for (QChar ch : text) ascii = ascii && ch.unicode() < 128;
  if (ascii) {
    if (!font.asciiMeasured) {
      const QFontMetricsF metrics(font.font);
      for (int ch = 32; ch < 128; ++ch) font.ascii[ch] = metrics.horizontalAdvance(QChar(ch));
      font.asciiMeasured = true;
    }
    for (QChar ch : text) width += font.ascii[ch.unicode()];
  } else {
    width = QFontMetricsF(font.font).horizontalAdvance(text);
  }
  // One more pixel than the drawn text for the grid line on the right edge.
  return int(std::ceil(width)) + 2 * kTextPadding + 1;
}

GridCellPainter::Font& GridCellPainter::fontFor(int row, int column) {
  const QString name = model_.cellFontName(row, column);
  const int size = model_.cellFontSize(row, column);
  const int bits = model_.cellFontStyle(row, column);
  if (last_ && size == lastSize_ && bits == lastBits_ && name == lastName_) return *last_;
  const QString key =
      name + QLatin1Char('\n') + QString::number(size) + QLatin1Char('\n') + QString::number(bits);
  Font*& entry = fontIndex_[key];
  if (!entry) {
    QFont font(name);
    font.setPixelSize(size > 0 ? size : 12);  // sizes are pixels, as everywhere in the grid
    font.setBold(bits & Bold);
    font.setItalic(bits & Italic);
    font.setUnderline(bits & Underline);
    font.setStrikeOut(bits & StrikeOut);
    fonts_.push_back(Font{font});
    entry = &fonts_.back();
  }
  lastName_ = name;
  lastSize_ = size;
  lastBits_ = bits;
  last_ = entry;
  return *entry;
}

void GridCellPainter::paint(QPainter& painter, const Block& block, const QRect& rect,
                            const QColor& tint) {
  const int r = block.firstRow, c = block.firstColumn;
  const bool fixed = model_.isFixedCell(r, c);
  painter.fillRect(rect, ToQColor(model_.cellBackground(r, c)));
  if (tint.isValid()) painter.fillRect(rect, tint);
  const QString text = model_.cellText(r, c);
  if (!text.isEmpty()) {
    painter.setFont(fontFor(r, c).font);
    painter.setPen(ToQColor(model_.cellTextColour(r, c)));
    painter.drawText(rect.adjusted(kTextPadding, 0, -kTextPadding, 0),
                     int(ToQtAlignment(model_.cellAlignment(r, c))) | Qt::TextSingleLine, text);
  }
  // Header cells are always ruled so the header reads as one; the body follows the line mode.
  const int lines = model_.gridLines();
  const int width = model_.lineWidth();
  if (width <= 0 || (lines == 0 && !fixed)) return;
  const QColor colour = ToQColor(model_.lineColour());
  painter.setPen(QPen(fixed ? colour.darker(130) : colour, width));
  if (fixed || lines == 1 || lines == 3) painter.drawLine(rect.bottomLeft(), rect.bottomRight());
  if (fixed || lines == 2 || lines == 3) painter.drawLine(rect.topRight(), rect.bottomRight());
}

namespace {

bool HoldsLetters(const QString& text) {
  for (QChar ch : text)
    if (ch.isLetter()) return true;
  return false;
}

}  // namespace

std::vector<int> FittedColumnWidths(const GridModel& model) {
  const int rows = model.rowCount(), columns = model.columnCount();
  std::vector<int> widths(std::size_t(std::max(columns, 0)));
  for (int c = 0; c < columns; ++c) widths[c] = model.columnWidth(c);
  GridCellPainter cells(model);
  QSet<quint64> merged;
  for (const Block& b : model.merges())
    for (int r = b.firstRow; r <= b.lastRow; ++r)
      for (int c = b.firstColumn; c <= b.lastColumn; ++c)
        merged.insert((quint64(r) << 32) | quint32(c));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (widths[c] <= 0) continue;
      if (!merged.isEmpty() && merged.contains((quint64(r) << 32) | quint32(c))) continue;
      const QString text = model.cellText(r, c);
      if (text.isEmpty() || HoldsLetters(text)) continue;
      widths[c] = std::max(widths[c], cells.textWidth(r, c));
    }
  }
  for (const Block& b : model.merges()) {
    const QString text = model.cellText(b.firstRow, b.firstColumn);
    if (text.isEmpty() || HoldsLetters(text)) continue;
    int shown = 0, last = -1;
    for (int c = b.firstColumn; c <= b.lastColumn && c < columns; ++c) {
      if (widths[c] <= 0) continue;
      shown += widths[c];
      last = c;
    }
    const int need = cells.textWidth(b.firstRow, b.firstColumn);
    if (last >= 0 && need > shown) widths[last] += need - shown;
  }
  return widths;
}

}  // namespace grid
