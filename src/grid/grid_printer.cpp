#include "grid/grid_printer.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QSet>
#include <algorithm>

#include "grid/column_fit.h"
#include "grid/grid_cell_painter.h"

namespace grid {

namespace {

// Grid sizes are screen pixels at 96 per inch; the title's size is in points.
constexpr double kGridDpi = 96.0;
constexpr int kTitleGap = 8;

}  // namespace

std::vector<std::pair<int, int>> GridPrinter::pageRows(double bodyHeight) const {
  std::vector<std::pair<int, int>> pages;
  const int rows = model_.rowCount();
  int first = std::min(model_.fixedRows(), rows);
  if (first >= rows) return {{first, first - 1}};
  while (first < rows) {
    int last = first;  // every page takes at least one row, however tall
    double used = model_.rowHeight(first);
    while (last + 1 < rows && used + model_.rowHeight(last + 1) <= bodyHeight)
      used += model_.rowHeight(++last);
    pages.emplace_back(first, last);
    first = last + 1;
  }
  return pages;
}

int GridPrinter::print(QPrinter& printer) const {
  QPainter painter;
  if (!painter.begin(&printer)) return 0;

  const QRectF page = printer.pageRect(QPrinter::DevicePixel);
  double scale = printer.resolution() / kGridDpi;
  const int columns = model_.columnCount();
  const int fixedRows = std::min(model_.fixedRows(), model_.rowCount());
  // Printed columns grow as shown ones do, so no amount or date is cut.
  const std::vector<int> widths = FittedColumnWidths(model_);
  std::vector<int> columnX(columns + 1, 0);
  for (int c = 0; c < columns; ++c) columnX[c + 1] = columnX[c] + std::max(widths[c], 0);
  // A grid wider than the paper is shrunk so every column stays on the page.
  if (columnX.back() * scale > page.width()) scale = page.width() / columnX.back();
  const double pageWidth = page.width() / scale;
  const double pageHeight = page.height() / scale;

  QFont titleFont(model_.printTitleFontName());
  titleFont.setPixelSize(std::max(1, qRound(model_.printTitleFontSize() * kGridDpi / 72.0)));
  const bool hasTitle = !model_.printTitle().isEmpty();
  const int titleHeight = hasTitle ? QFontMetrics(titleFont).height() + kTitleGap : 0;
  int headerHeight = 0;
  for (int r = 0; r < fixedRows; ++r) headerHeight += model_.rowHeight(r);

  const auto pages = pageRows(pageHeight - titleHeight - headerHeight);
  GridCellPainter cells(model_);

  // Paints rows first..last with row `first` at height `top`; blocks that
  // began on an earlier page are clipped at `top`.
  auto paintRows = [&](int first, int last, int top) {
    if (first > last) return;
    int bottom = top;
    for (int r = first; r <= last; ++r) bottom += model_.rowHeight(r);
    painter.setClipRect(QRect(0, top, columnX.back(), bottom - top));
    auto rowTop = [&](int row) {
      int y = top;
      for (int r = first; r < row; ++r) y += model_.rowHeight(r);
      for (int r = row; r < first; ++r) y -= model_.rowHeight(r);
      return y;
    };
    QSet<quint64> drawn;
    for (int r = first; r <= last; ++r) {
      for (int c = 0; c < columns; ++c) {
        const Block block = model_.mergedBlock(r, c);
        const quint64 key = (quint64(block.firstRow) << 32) | quint32(block.firstColumn);
        if (drawn.contains(key)) continue;
        drawn.insert(key);
        const int y = rowTop(block.firstRow);
        int height = 0;
        for (int rr = block.firstRow; rr <= block.lastRow; ++rr) height += model_.rowHeight(rr);
        const QRect rect(columnX[block.firstColumn], y,
                         columnX[block.lastColumn + 1] - columnX[block.firstColumn], height);
        if (rect.width() > 0 && rect.height() > 0) cells.paint(painter, block, rect);
      }
    }
    painter.setClipping(false);
  };

  int printed = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i > 0 && !printer.newPage()) break;
    ++printed;
    painter.save();
    painter.scale(scale, scale);
    if (hasTitle) {
      painter.setFont(titleFont);
      painter.setPen(Qt::black);
      // Flag 0 sets the title at the left; any other flag centres it over the grid.
      const double width =
          columnX.back() > 0 ? std::min<double>(columnX.back(), pageWidth) : pageWidth;
      const int align = model_.printTitleFlag() != 0 ? Qt::AlignHCenter : Qt::AlignLeft;
      painter.drawText(QRectF(0, 0, width, titleHeight - kTitleGap),
                       align | Qt::AlignVCenter | Qt::TextSingleLine, model_.printTitle());
    }
    paintRows(0, fixedRows - 1, titleHeight);
    paintRows(pages[i].first, pages[i].second, titleHeight + headerHeight);
    painter.restore();
  }
  painter.end();
  return printed;
}

}  // namespace grid
