#include "grid/grid_cell_painter.h"

#include <QPainter>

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

const QFont& GridCellPainter::fontFor(int row, int column) {
  const QString name = model_.cellFontName(row, column);
  const int size = model_.cellFontSize(row, column);
  const int bits = model_.cellFontStyle(row, column);
  const QString key =
      name + QLatin1Char('\n') + QString::number(size) + QLatin1Char('\n') + QString::number(bits);
  auto it = fonts_.find(key);
  if (it == fonts_.end()) {
    QFont font(name);
    font.setPixelSize(size > 0 ? size : 12);  // sizes are pixels, as everywhere in the grid
    font.setBold(bits & Bold);
    font.setItalic(bits & Italic);
    font.setUnderline(bits & Underline);
    font.setStrikeOut(bits & StrikeOut);
    it = fonts_.insert(key, font);
  }
  return *it;
}

void GridCellPainter::paint(QPainter& painter, const Block& block, const QRect& rect,
                            const QColor& tint) {
  const int r = block.firstRow, c = block.firstColumn;
  const bool fixed = model_.isFixedCell(r, c);
  painter.fillRect(rect, ToQColor(model_.cellBackground(r, c)));
  if (tint.isValid()) painter.fillRect(rect, tint);
  const QString text = model_.cellText(r, c);
  if (!text.isEmpty()) {
    painter.setFont(fontFor(r, c));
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

}  // namespace grid
