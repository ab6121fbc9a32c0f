// SheetView: draws a sheet at 96 pixels per inch, the resolution column
// widths and row heights are defined for, both on screen and, scaled, on the
// printer, so a printed page looks like the sheet on screen.
#include "workbook/sheet_view.h"

#include <QAbstractScrollArea>
#include <QDate>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTabBar>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "workbook/cell_text.h"
#include "workbook/read_workbook.h"
#include "workbook/xlsx_writer.h"

namespace workbook {

namespace {

// Sizes in points are at 72 per inch and drawing is at 96 per inch, so 1 pt is 4/3 px and a 15 pt
// row becomes 20 px.
constexpr double kPixelsPerPoint = 96.0 / 72.0;
constexpr int kHeaderHeight = 20;
constexpr int kHeaderWidth = 40;

// AutoColour yields the caller's default; otherwise rgb packs red, green and blue in bits 16–23,
// 8–15 and 0–7, so 0x336699 gives (0x33, 0x66, 0x99).
QColor ColourOf(Rgb rgb, QColor automatic) {
  if (rgb == AutoColour) return automatic;
  return QColor(int(rgb >> 16 & 0xff), int(rgb >> 8 & 0xff), int(rgb & 0xff));
}

QFont FontOf(const Font& f) {
  QFont font(f.name);
  // An 11 pt font becomes round(14.67) = 15 px; the size is kept at least 1 px so a zero size
  // still makes a usable font.
  font.setPixelSize(std::max(1, int(std::lround(f.size * kPixelsPerPoint))));
  font.setBold(f.bold);
  font.setItalic(f.italic);
  // Every underline kind other than None draws as a single underline.
  font.setUnderline(f.underline != Underline::None);
  font.setStrikeOut(f.strikeOut);
  return font;
}

// Pixel positions of columns and rows, summed once per sheet and extended on demand.
class Layout {
 public:
  Layout(const Workbook& book, const Sheet& sheet) : sheet_(sheet) {
    // Column widths count characters of the default font's digits; the
    // half-width digits of the usual fonts are half the font's pixel size.
    const double fontPixels = book.style(0).font.size * kPixelsPerPoint;
    // With an 11 pt default font: 14.67 px / 2 = 7.33, rounded to a 7 px digit; never below 1 px.
    digit_ = std::max(1.0, std::round(fontPixels / 2));
  }

  double columnWidth(int column) const {
    auto it = sheet_.columns().find(column);
    // Hidden columns take zero width, so their left and right edges coincide in x_.
    if (it != sheet_.columns().end() && it->second.hidden) return 0;
    const double characters = sheet_.columnWidth(column);
    if (characters <= 0) return 0;
    // Characters times digit width, rounded, plus 5 px of padding: 8.43 characters at 7 px give
    // floor(59.51) + 5 = 64 px.
    return std::floor(characters * digit_ + 0.5) + 5;
  }
  double rowHeight(int row) const {
    auto it = sheet_.rows().find(row);
    if (it != sheet_.rows().end() && it->second.hidden) return 0;
    // Row heights are points converted to pixels; hidden rows are 0 px tall.
    return std::round(sheet_.rowHeight(row) * kPixelsPerPoint);
  }
  double left(int column) {
    // x_[i] is the left edge of column i, so left(column + 1) is its right edge.
    extend(x_, column, [this](int c) { return columnWidth(c); });
    return x_[std::size_t(column)];
  }
  double top(int row) {
    extend(y_, row, [this](int r) { return rowHeight(r); });
    return y_[std::size_t(row)];
  }
  QRectF cellRect(int column, int row) {
    // Both edges come from the cumulative tables, so adjacent cells share edges exactly, with no
    // rounding gaps.
    return QRectF(left(column), top(row), left(column + 1) - left(column), top(row + 1) - top(row));
  }
  QRectF areaRect(const Range& r) {
    return QRectF(left(r.firstColumn), top(r.firstRow),
                  left(r.lastColumn + 1) - left(r.firstColumn),
                  top(r.lastRow + 1) - top(r.firstRow));
  }
  // The column or row under a pixel position.
  int columnAt(double x) {
    return indexAt(
        x_, x, [this](int c) { return columnWidth(c); }, kMaxColumns);
  }
  int rowAt(double y) {
    return indexAt(
        y_, y, [this](int r) { return rowHeight(r); }, kMaxRows);
  }

 private:
  template <typename Size>
  static void extend(std::vector<double>& edges, int index, Size size) {
    // edges[k] is the sum of sizes 0 to k-1: asking for index 3 of an empty table builds [0, s0,
    // s0+s1, s0+s1+s2].
    if (edges.empty()) edges.push_back(0);
    while (int(edges.size()) <= index) {
      const int next = int(edges.size()) - 1;
      edges.push_back(edges.back() + size(next));
    }
  }
  template <typename Size>
  static int indexAt(std::vector<double>& edges, double pos, Size size, int limit) {
    if (edges.empty()) edges.push_back(0);
    // Grows the table until its last edge lies past pos or all limit items are summed, so a far
    // position cannot loop without end.
    while (edges.back() <= pos && int(edges.size()) <= limit)
      extend(edges, int(edges.size()), size);
    // upper_bound finds the first edge beyond pos and the item before it contains pos. With edges
    // [0, 64, 64, 128] (column 1 hidden), pos 64 gives column 2, so a hidden item is skipped;
    // negative positions clamp to 0.
    auto it = std::upper_bound(edges.begin(), edges.end(), pos);
    return std::max(0, int(it - edges.begin()) - 1);
  }

  // A reference: the Sheet must outlive the Layout, which is built anew for each paint, pagination
  // or range update.
  const Sheet& sheet_;
  double digit_;
  // Lazily built edge tables, in sheet pixels, for columns and rows.
  std::vector<double> x_, y_;
};

// The used extent of a sheet: cells and merges.
Range UsedRange(const Sheet& sheet) {
  // Always starts at A1 and covers at least that one cell, even on an empty sheet; merges can
  // reach past the last stored cell.
  Range used{0, 0, std::max(sheet.columnCount(), 1) - 1, std::max(sheet.rowCount(), 1) - 1};
  for (const Range& m : sheet.merges()) {
    used.lastColumn = std::max(used.lastColumn, m.lastColumn);
    used.lastRow = std::max(used.lastRow, m.lastRow);
  }
  return used;
}

Qt::Alignment AlignmentOf(const Style& style, const Cell& cell) {
  Qt::Alignment a;
  switch (style.horizontal) {
    case HAlign::General:
      // General alignment follows the value: numbers right, booleans and errors centred, text and
      // the rest left.
      a = cell.type == ValueType::Number                                       ? Qt::AlignRight
          : (cell.type == ValueType::Boolean || cell.type == ValueType::Error) ? Qt::AlignHCenter
                                                                               : Qt::AlignLeft;
      break;
    case HAlign::Left:
    case HAlign::Fill:
      a = Qt::AlignLeft;
      break;
    case HAlign::Centre:
    // Centre-across is centred within the cell's own rectangle only.
    case HAlign::CentreAcross:
      a = Qt::AlignHCenter;
      break;
    case HAlign::Right:
      a = Qt::AlignRight;
      break;
    case HAlign::Justify:
    case HAlign::Distributed:
      a = Qt::AlignJustify;
      break;
  }
  switch (style.vertical) {
    case VAlign::Top:
      a |= Qt::AlignTop;
      break;
    case VAlign::Bottom:
      a |= Qt::AlignBottom;
      break;
    // Any vertical setting other than Top or Bottom centres the text.
    default:
      a |= Qt::AlignVCenter;
      break;
  }
  return a;
}

QPen PenOf(const Border& border) {
  QPen pen(ColourOf(border.colour, Qt::black));
  // Flat caps keep a line from poking past the cell corner it ends at.
  pen.setCapStyle(Qt::FlatCap);
  switch (border.line) {
    // Medium weights draw 2 px wide and Thick 3 px; every other style, Hair included, is 1 px.
    case LineStyle::Medium:
    case LineStyle::MediumDashed:
    case LineStyle::MediumDashDot:
    case LineStyle::MediumDashDotDot:
    case LineStyle::SlantDashDot:
      pen.setWidthF(2);
      break;
    case LineStyle::Thick:
      pen.setWidthF(3);
      break;
    default:
      pen.setWidthF(1);
      break;
  }
  // The dash pattern is chosen apart from the width: Hair shares the dotted pattern, and
  // SlantDashDot draws as a plain dash-dot.
  switch (border.line) {
    case LineStyle::Dashed:
    case LineStyle::MediumDashed:
      pen.setStyle(Qt::DashLine);
      break;
    case LineStyle::Dotted:
    case LineStyle::Hair:
      pen.setStyle(Qt::DotLine);
      break;
    case LineStyle::DashDot:
    case LineStyle::MediumDashDot:
    case LineStyle::SlantDashDot:
      pen.setStyle(Qt::DashDotLine);
      break;
    case LineStyle::DashDotDot:
    case LineStyle::MediumDashDotDot:
      pen.setStyle(Qt::DashDotDotLine);
      break;
    default:
      break;
  }
  return pen;
}

void DrawEdge(QPainter& p, const Border& border, QPointF a, QPointF b) {
  if (border.line == LineStyle::None) return;
  if (border.line == LineStyle::Double) {
    QPen pen(ColourOf(border.colour, Qt::black), 1);
    p.setPen(pen);
    // The direction comes from the endpoints, and the double line is two 1 px lines offset one
    // pixel to either side of the edge.
    const bool horizontal = a.y() == b.y();
    const QPointF shift = horizontal ? QPointF(0, 1) : QPointF(1, 0);
    p.drawLine(a - shift, b - shift);
    p.drawLine(a + shift, b + shift);
    return;
  }
  p.setPen(PenOf(border));
  p.drawLine(a, b);
}

// Paints cells [firstColumn, lastColumn] x [firstRow, lastRow] of the sheet so
// that the top-left corner of (firstColumn, firstRow) lands on origin.
void PaintBlock(QPainter& p, const Workbook& book, const Sheet& sheet, Layout& layout,
                const Range& block, QPointF origin, bool gridLines) {
  // shift maps sheet pixels so that the block's top-left lands on origin; after translate, the
  // rest of the painting uses plain layout coordinates.
  const QPointF shift =
      origin - QPointF(layout.left(block.firstColumn), layout.top(block.firstRow));
  const QRectF clip = layout.areaRect(block).translated(shift);
  p.save();
  // Clips to the block, so merges and spilled text drawn from outside it only show their part
  // inside.
  p.setClipRect(clip);
  p.translate(shift);

  auto styleAt = [&](int column, int row) -> const Style& {
    return book.style(sheet.cellStyle(column, row));
  };

  // Fills.
  for (int row = block.firstRow; row <= block.lastRow; ++row)
    for (int column = block.firstColumn; column <= block.lastColumn; ++column) {
      const Style& s = styleAt(column, row);
      // An AutoColour fill means none: the viewport or page background shows through.
      if (s.fill != AutoColour)
        p.fillRect(layout.cellRect(column, row), ColourOf(s.fill, Qt::white));
    }

  // Grid lines, except inside merged areas.
  if (gridLines) {
    // Width 0 makes a cosmetic pen, one device pixel wide at any printer scale.
    p.setPen(QPen(QColor(0xd4, 0xd4, 0xd4), 0));
    for (int row = block.firstRow; row <= block.lastRow; ++row)
      for (int column = block.firstColumn; column <= block.lastColumn; ++column) {
        const QRectF r = layout.cellRect(column, row);
        const Range* m = sheet.mergeAt(column, row);
        // Each cell draws only its right and bottom edges; inside a merge only the merge's last
        // column and last row draw them, so no grid crosses the merged area.
        if (!m || m->lastColumn == column) p.drawLine(r.topRight(), r.bottomRight());
        if (!m || m->lastRow == row) p.drawLine(r.bottomLeft(), r.bottomRight());
      }
  }

  // Values; merged areas that reach into the block are drawn from their first cell.
  auto drawValue = [&](int column, int row, QRectF rect, bool merged) {
    const Cell* cell = sheet.cell(column, row);
    // Empty and absent cells draw nothing, and neither does a value whose formatted text is empty.
    if (!cell || cell->type == ValueType::Empty) return;
    const Style& s = styleAt(column, row);
    QString text = CellText(*cell, s.numberFormat);
    if (text.isEmpty()) return;
    p.setFont(FontOf(s.font));
    // A number too wide for its cell shows as "#" marks rather than a cut-off figure.
    if (cell->type == ValueType::Number && !s.wrap &&
        p.fontMetrics().horizontalAdvance(text) > rect.width() - 4) {
      // Fills the width with as many '#' as fit, at least one: a 64 px cell with a 7 px '#' gets
      // (64 - 4) / 7 = 8.
      const int hash = std::max(1, p.fontMetrics().horizontalAdvance(u'#'));
      text = QString(std::max(1, int(rect.width() - 4) / hash), u'#');
    }
    p.setPen(ColourOf(s.font.colour, Qt::black));
    Qt::Alignment align = AlignmentOf(s, *cell);
    int flags = int(align);
    QRectF box = rect.adjusted(2, 0, -2, 0);
    if (s.wrap) {
      flags |= Qt::TextWrapAnywhere;
    } else if (!merged && cell->type == ValueType::Text) {
      // Text runs on over empty neighbours, as in a spreadsheet.
      const double need = p.fontMetrics().horizontalAdvance(text) + 4;
      auto empty = [&](int c) {
        const Cell* other = sheet.cell(c, row);
        return c >= 0 && c < kMaxColumns && (!other || other->isEmpty()) && !sheet.mergeAt(c, row);
      };
      double width = rect.width();
      int right = column, left = column;
      // Left, justified and centred text may spill right; right and centred text may spill left,
      // so centred text widens on both sides in turn.
      const bool toRight = align & (Qt::AlignLeft | Qt::AlignJustify | Qt::AlignHCenter);
      const bool toLeft = align & (Qt::AlignRight | Qt::AlignHCenter);
      // Growth stops once the text fits, at a non-empty or merged neighbour, at the sheet's edges,
      // or after 64 columns on a side.
      while (width < need && ((toRight && empty(right + 1) && right - column < 64) ||
                              (toLeft && empty(left - 1) && column - left < 64))) {
        if (toRight && empty(right + 1)) width += layout.columnWidth(++right);
        if (width < need && toLeft && empty(left - 1)) width += layout.columnWidth(--left);
      }
      // The box then spans from the left edge of the leftmost taken column to the right edge of
      // the rightmost, less 2 px padding on each side.
      if (right != column || left != column)
        box = QRectF(layout.left(left), rect.top(), layout.left(right + 1) - layout.left(left),
                     rect.height())
                  .adjusted(2, 0, -2, 0);
    }
    p.save();
    // The clip undoes the padding so text may touch the box's edges, and it intersects the block
    // clip so spilled text still stops at the block.
    p.setClipRect(box.adjusted(-2, 0, 2, 0), Qt::IntersectClip);
    p.drawText(box, flags, text);
    p.restore();
  };
  // Cells inside a merge are skipped here. Each merge touching the block is drawn once below, from
  // its first cell over the whole merged rectangle, even when that first cell lies outside the
  // block.
  for (int row = block.firstRow; row <= block.lastRow; ++row)
    for (int column = block.firstColumn; column <= block.lastColumn; ++column)
      if (!sheet.mergeAt(column, row)) drawValue(column, row, layout.cellRect(column, row), false);
  for (const Range& m : sheet.merges())
    if (m.intersects(block)) drawValue(m.firstColumn, m.firstRow, layout.areaRect(m), true);

  // Borders last, so that fills and text do not cover them; inside a merged
  // area only the edges on its outline show.
  for (int row = std::max(0, block.firstRow - 1); row <= block.lastRow + 1; ++row)
    for (int column = std::max(0, block.firstColumn - 1); column <= block.lastColumn + 1;
         ++column) {
      // The loop reaches one cell beyond the block on every side because a neighbour's border lies
      // on the block's shared edge; the clip cuts off the rest.
      const Style& s = styleAt(column, row);
      // Cells with no border on any side are skipped before their rectangle is computed.
      if (s.left.line == LineStyle::None && s.right.line == LineStyle::None &&
          s.top.line == LineStyle::None && s.bottom.line == LineStyle::None)
        continue;
      const QRectF r = layout.cellRect(column, row);
      const Range* m = sheet.mergeAt(column, row);
      // In a merge, only edges on the merge's outline draw, each taken from the style of the cell
      // that lies on that outline.
      if (!m || m->firstColumn == column) DrawEdge(p, s.left, r.topLeft(), r.bottomLeft());
      if (!m || m->lastColumn == column) DrawEdge(p, s.right, r.topRight(), r.bottomRight());
      if (!m || m->firstRow == row) DrawEdge(p, s.top, r.topLeft(), r.topRight());
      if (!m || m->lastRow == row) DrawEdge(p, s.bottom, r.bottomLeft(), r.bottomRight());
    }
  // Restores the clip and translation taken at the start, so the caller's painter state is
  // unchanged.
  p.restore();
}

// Header and footer text: "&L", "&C" and "&R" start the three parts; page,
// page count, date, time, file and sheet codes are filled in and font codes dropped.
struct HeaderParts {
  QString left, centre, right;
};

HeaderParts ExpandHeader(const QString& code, int page, int pages, const QString& file,
                         const QString& sheet) {
  HeaderParts parts;
  // Text before any &L, &C or &R goes to the centre part.
  QString* part = &parts.centre;
  for (int i = 0; i < code.size(); ++i) {
    const QChar c = code[i];
    // A plain character, or an '&' that ends the code, is copied as it stands.
    if (c != u'&' || i + 1 >= code.size()) {
      *part += c;
      continue;
    }
    const QChar k = code[++i];
    // Codes are matched ignoring letter case.
    switch (k.toUpper().unicode()) {
      case 'L':
        part = &parts.left;
        break;
      case 'C':
        part = &parts.centre;
        break;
      case 'R':
        part = &parts.right;
        break;
      case 'P':
        *part += QString::number(page);
        break;
      case 'N':
        *part += QString::number(pages);
        break;
      case 'D':
        *part += QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        break;
      case 'T':
        *part += QTime::currentTime().toString(QStringLiteral("HH:mm"));
        break;
      case 'F':
        *part += file;
        break;
      case 'A':
        *part += sheet;
        break;
      case '&':
        *part += u'&';
        break;
      case '"': {
        // &"name" skips up to the closing quote, or to the end when there is none.
        const int end = int(code.indexOf(u'"', i + 1));
        i = end < 0 ? int(code.size()) : end;
        break;
      }
      default:
        while (i + 1 < code.size() && code[i].isDigit() && code[i + 1].isDigit()) ++i;
        break;
    }
  }
  // For "&L&A&RPage &P of &N" on page 2 of 5 of sheet "Sheet1": left "Sheet1", centre empty, right
  // "Page 2 of 5".
  return parts;
}

QPageSize PaperOf(int paper) {
  switch (paper) {
    case 1:
      return QPageSize(QPageSize::Letter);
    case 5:
      return QPageSize(QPageSize::Legal);
    case 8:
      return QPageSize(QPageSize::A3);
    case 11:
      return QPageSize(QPageSize::A5);
    case 13:
      return QPageSize(QPageSize::B5);
    // Any paper code not listed, including 0, falls back to A4.
    default:
      return QPageSize(QPageSize::A4);
  }
}

// The pages of a sheet: row and column ranges, printed down, then over.
struct Pagination {
  double scale = 1;    // device pixels per sheet pixel
  QRectF paper, body;  // device pixels
  // All -1 when no rows repeat at the top; otherwise the used columns across the title rows.
  Range titles{-1, -1, -1, -1};
  std::vector<Range> pages;
};

Pagination Paginate(QPrinter& printer, const Workbook& book, const Sheet& sheet, Layout& layout) {
  const PageSetup& page = sheet.page;
  // Full-page mode makes painter coordinates start at the paper's corner, which is why printing
  // translates to body's top-left.
  printer.setFullPage(true);
  printer.setPageLayout(QPageLayout(
      PaperOf(page.paperSize),
      page.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
      QMarginsF(page.leftMargin, page.topMargin, page.rightMargin, page.bottomMargin),
      QPageLayout::Inch));
  Pagination out;
  const double dpi = printer.resolution();
  out.paper = printer.pageLayout().fullRectPixels(int(dpi));
  // paper is the whole sheet of paper and body the area inside the margins, both in device pixels
  // at the printer's resolution.
  out.body = printer.pageLayout().paintRectPixels(int(dpi));

  const Range used = UsedRange(sheet);
  const bool titled =
      page.printTitleFirstRow >= 0 && page.printTitleLastRow >= page.printTitleFirstRow;
  const double titleHeight =
      titled ? layout.top(page.printTitleLastRow + 1) - layout.top(page.printTitleFirstRow) : 0;
  // Titles span every used column; print cuts them to each page's column run.
  if (titled)
    out.titles = {used.firstColumn, page.printTitleFirstRow, used.lastColumn,
                  page.printTitleLastRow};

  // page.scale is a percentage; 0 or less means 100%.
  double scale = page.scale > 0 ? page.scale / 100.0 : 1.0;
  if (page.fitToPage) {
    const double width = layout.left(used.lastColumn + 1);
    const double height = layout.top(used.lastRow + 1);
    // fit starts at the upper bound of 4, and a fitToWidth or fitToHeight of 0 leaves that
    // direction unconstrained. At 600 dpi, with a 4500 px body and a 960 px sheet: 960 * 600 / 96
    // = 6000, so fit = 4500 / 6000 = 0.75 for one page wide.
    double fit = 4;
    if (page.fitToWidth > 0)
      fit = std::min(fit, out.body.width() * page.fitToWidth / (width * dpi / 96));
    if (page.fitToHeight > 0)
      fit = std::min(fit, out.body.height() * page.fitToHeight / (height * dpi / 96));
    scale = std::clamp(fit, 0.1, 4.0);
  }
  // Sheet pixels to device pixels: 600 dpi at 100% gives 6.25.
  out.scale = dpi / 96 * scale;
  const double bodyWidth = out.body.width() / out.scale;
  const double bodyHeight = out.body.height() / out.scale;

  std::vector<std::pair<int, int>> columnRuns, rowRuns;
  for (int c = used.firstColumn; c <= used.lastColumn;) {
    int last = c;
    // Columns join a run while the run still fits the body width; a column wider than the page
    // forms a run of its own.
    while (last + 1 <= used.lastColumn && layout.left(last + 2) - layout.left(c) <= bodyWidth)
      ++last;
    columnRuns.push_back({c, last});
    c = last + 1;
  }
  for (int r = used.firstRow; r <= used.lastRow;) {
    // Rows repeated at the top take their room on every page below them.
    const double room = bodyHeight - (titled && r > page.printTitleLastRow ? titleHeight : 0);
    // Runs starting in or above the title rows get the full height, since no titles repeat on
    // their pages.
    int last = r;
    while (last + 1 <= used.lastRow && layout.top(last + 2) - layout.top(r) <= room) ++last;
    rowRuns.push_back({r, last});
    r = last + 1;
  }
  for (const auto& [c0, c1] : columnRuns)
    for (const auto& [r0, r1] : rowRuns) out.pages.push_back({c0, r0, c1, r1});
  (void)book;
  return out;
}

}  // namespace

// The scrolling sheet area: column letters across the top, row numbers down the side.
class SheetCanvas : public QAbstractScrollArea {
 public:
  // The canvas is a child of the view and reads the workbook and current sheet through it on every
  // update.
  SheetCanvas(SheetView* view) : QAbstractScrollArea(view), view_(view) {
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
  }

  // Used when the sheet changes or the workbook is replaced: back to the top-left, with ranges
  // recomputed for the new sheet.
  void reset() {
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    updateRanges();
    viewport()->update();
  }

  void updateRanges() {
    const Workbook& book = view_->workbook();
    // With no sheets there is nothing to scroll.
    if (book.sheetCount() == 0) {
      horizontalScrollBar()->setRange(0, 0);
      verticalScrollBar()->setRange(0, 0);
      return;
    }
    const Sheet& sheet = book.sheet(view_->currentSheet());
    Layout layout(book, sheet);
    const Range used = UsedRange(sheet);
    const double width = layout.left(used.lastColumn + 1) + kHeaderWidth;
    const double height = layout.top(used.lastRow + 1) + kHeaderHeight;
    // Scrolling reaches 40 px beyond the used area plus headers: a 600 px wide viewport over 1000
    // px of headers and cells gives a maximum of 440.
    horizontalScrollBar()->setRange(0, std::max(0, int(width) - viewport()->width() + 40));
    verticalScrollBar()->setRange(0, std::max(0, int(height) - viewport()->height() + 40));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QAbstractScrollArea::resizeEvent(event);
    // The scroll ranges depend on the viewport size, so they are redone on every resize.
    updateRanges();
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(viewport());
    const Workbook& book = view_->workbook();
    if (book.sheetCount() == 0) return;
    const Sheet& sheet = book.sheet(view_->currentSheet());
    Layout layout(book, sheet);
    // Scroll values are offsets in sheet pixels from the top-left of column A and row 1.
    const double x0 = horizontalScrollBar()->value();
    const double y0 = verticalScrollBar()->value();
    const int w = viewport()->width(), h = viewport()->height();

    Range visible;
    visible.firstColumn = layout.columnAt(x0);
    visible.firstRow = layout.rowAt(y0);
    // The last visible column and row are those under the far viewport edge, after the header
    // bands.
    visible.lastColumn = layout.columnAt(x0 + w - kHeaderWidth);
    visible.lastRow = layout.rowAt(y0 + h - kHeaderHeight);
    // origin places the first visible cell partly scrolled out: with x0 = 100 and column B
    // spanning 64 to 128, origin x = 40 + 64 - 100 = 4, behind the row-number band.
    const QPointF origin(kHeaderWidth + layout.left(visible.firstColumn) - x0,
                         kHeaderHeight + layout.top(visible.firstRow) - y0);
    p.save();
    // Clipping the cells to the area right of and below the headers keeps partly scrolled cells
    // from painting over the bands.
    p.setClipRect(QRect(kHeaderWidth, kHeaderHeight, w - kHeaderWidth, h - kHeaderHeight));
    PaintBlock(p, book, sheet, layout, visible, origin, sheet.showGridLines);
    p.restore();

    // Column letters and row numbers.
    const QColor band(0xf0, 0xf0, 0xf0), line(0xb0, 0xb0, 0xb0);
    p.fillRect(QRect(0, 0, w, kHeaderHeight), band);
    p.fillRect(QRect(0, 0, kHeaderWidth, h), band);
    QFont font = p.font();
    font.setPixelSize(12);
    p.setFont(font);
    for (int c = visible.firstColumn; c <= visible.lastColumn; ++c) {
      const QRectF r(kHeaderWidth + layout.left(c) - x0, 0, layout.columnWidth(c), kHeaderHeight);
      // Hidden columns and rows have no width or height and get no label.
      if (r.width() <= 0) continue;
      p.setPen(line);
      p.drawLine(r.topRight(), r.bottomRight());
      p.setPen(Qt::black);
      p.drawText(r, Qt::AlignCenter, ColumnLetters(c));
    }
    for (int row = visible.firstRow; row <= visible.lastRow; ++row) {
      const QRectF r(0, kHeaderHeight + layout.top(row) - y0, kHeaderWidth, layout.rowHeight(row));
      if (r.height() <= 0) continue;
      p.setPen(line);
      p.drawLine(r.bottomLeft(), r.bottomRight());
      p.setPen(Qt::black);
      p.drawText(r, Qt::AlignCenter, QString::number(row + 1));
    }
    p.setPen(line);
    p.drawLine(0, kHeaderHeight, w, kHeaderHeight);
    p.drawLine(kHeaderWidth, 0, kHeaderWidth, h);
    // The corner is filled last, covering the ends of the header lines that cross it.
    p.fillRect(QRect(0, 0, kHeaderWidth, kHeaderHeight), band);
  }

 private:
  SheetView* view_;
};

// Owns the document, the canvas and a bottom tab bar, and connects the document's signals to
// redraws; a tab's index is its sheet's index.
SheetView::SheetView(QWidget* parent) : QWidget(parent) {
  document_ = new SheetDocument(this);
  canvas_ = new SheetCanvas(this);
  tabs_ = new QTabBar(this);
  tabs_->setShape(QTabBar::RoundedSouth);
  tabs_->setDrawBase(false);
  tabs_->setExpanding(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(canvas_, 1);
  layout->addWidget(tabs_, 0, Qt::AlignLeft);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    // Skipped when the tab already shows the current sheet.
    if (index >= 0 && index != currentSheet()) setCurrentSheet(index);
  });
  recalcTimer_ = new QTimer(this);
  recalcTimer_->setSingleShot(true);
  // Single-shot and restarted by every write, so a run of writes is recalculated once, 100 ms
  // after the last.
  recalcTimer_->setInterval(100);
  connect(recalcTimer_, &QTimer::timeout, document_, &SheetDocument::recalculate);
  connect(document_, &SheetDocument::replaced, this, [this] {
    // setWorkbook clears pending writes, so the new workbook has nothing for the timer to do.
    recalcTimer_->stop();
    refresh();
  });
  connect(document_, &SheetDocument::currentSheetChanged, this, [this](int index) {
    {
      // Blocks currentChanged so moving the tab here does not call setCurrentSheet again.
      const QSignalBlocker block(tabs_);
      tabs_->setCurrentIndex(index);
    }
    canvas_->reset();
    emit currentSheetChanged(index);
  });
  connect(document_, &SheetDocument::written, this, [this] {
    // A written cell may lie past the used range, so the scroll ranges are recomputed.
    recalcTimer_->start();
    canvas_->updateRanges();
    canvas_->viewport()->update();
  });
  connect(document_, &SheetDocument::recalculated, this, [this] {
    // A recalculation forced early, by a read or a save, leaves the timer's pending run nothing to
    // do.
    recalcTimer_->stop();
    canvas_->viewport()->update();
  });
  refresh();
}

SheetView::~SheetView() = default;

void SheetView::refresh() {
  const Workbook& book = workbook();
  // Blocking the tab bar keeps the removal and re-adding of tabs from changing the current sheet
  // through currentChanged.
  const QSignalBlocker block(tabs_);
  while (tabs_->count() > 0) tabs_->removeTab(0);
  // Hidden sheets keep their place (tab i is sheet i) but show no tab; a
  // workbook whose sheets are all hidden shows them all.
  bool anyShown = false;
  for (int i = 0; i < book.sheetCount(); ++i) anyShown = anyShown || !book.sheet(i).hidden;
  for (int i = 0; i < book.sheetCount(); ++i) {
    tabs_->addTab(book.sheet(i).name());
    tabs_->setTabVisible(i, !book.sheet(i).hidden || !anyShown);
  }
  tabs_->setCurrentIndex(book.activeSheet);
  tabs_->setVisible(book.sheetCount() > 0);
  canvas_->reset();
}

int SheetView::pageCount(QPrinter& printer) {
  const Workbook& book = workbook();
  if (book.sheetCount() == 0) return 0;
  // Paginate also applies the sheet's paper, orientation and margins to the printer, so counting
  // pages changes its setup.
  recalculate();
  const Sheet& sheet = book.sheet(currentSheet());
  Layout layout(book, sheet);
  return int(Paginate(printer, book, sheet, layout).pages.size());
}

bool SheetView::print(QPrinter& printer) {
  const Workbook& book = workbook();
  document_->setLastError({});
  if (book.sheetCount() == 0) {
    document_->setLastError(QStringLiteral("没有可打印的工作表"));
    return false;
  }
  recalculate();
  const Sheet& sheet = book.sheet(currentSheet());
  Layout layout(book, sheet);
  // Paginate sets the printer's paper, orientation and margins, and runs before the painter begins
  // on the printer.
  const Pagination pages = Paginate(printer, book, sheet, layout);
  QPainter p;
  if (!p.begin(&printer)) {
    document_->setLastError(QStringLiteral("无法打印"));
    return false;
  }
  const PageSetup& setup = sheet.page;
  const double dpi = printer.resolution();
  // Only the file name part of the output path fills the &F code.
  const QString file = QFileInfo(printer.outputFileName()).fileName();
  const int total = int(pages.pages.size());
  for (int n = 0; n < total; ++n) {
    if (n > 0) printer.newPage();
    const Range& block = pages.pages[std::size_t(n)];
    p.save();
    // Within the page transform, coordinates are sheet pixels from the body's top-left corner.
    p.translate(pages.body.topLeft());
    p.scale(pages.scale, pages.scale);
    double y = 0;
    // Title rows repeat only on pages starting below them; pages that hold the title rows
    // themselves print them once, in place.
    const bool titled = pages.titles.firstRow >= 0 && block.firstRow > pages.titles.lastRow;
    const double width = layout.left(block.lastColumn + 1) - layout.left(block.firstColumn);
    double height = layout.top(block.lastRow + 1) - layout.top(block.firstRow);
    if (titled) height += layout.top(pages.titles.lastRow + 1) - layout.top(pages.titles.firstRow);
    double x = 0;
    // Centring uses the printed width and height, titles included; a block larger than the body
    // stays at 0.
    if (setup.centreHorizontally) x = std::max(0.0, (pages.body.width() / pages.scale - width) / 2);
    if (setup.centreVertically) y = std::max(0.0, (pages.body.height() / pages.scale - height) / 2);
    if (titled) {
      const Range titleBlock{block.firstColumn, pages.titles.firstRow, block.lastColumn,
                             pages.titles.lastRow};
      PaintBlock(p, book, sheet, layout, titleBlock, QPointF(x, y), setup.printGridLines);
      // The page's own rows start right under the repeated titles.
      y += layout.top(pages.titles.lastRow + 1) - layout.top(pages.titles.firstRow);
    }
    PaintBlock(p, book, sheet, layout, block, QPointF(x, y), setup.printGridLines);
    p.restore();

    // Header and footer sit in the margins, their distance from the paper's edge set by the sheet.
    QFont font(QStringLiteral("宋体"));
    // Header and footer text is 10 pt in device pixels: 10 * 600 / 72 ≈ 83 px at 600 dpi.
    font.setPixelSize(std::max(1, int(std::lround(10 * dpi / 72))));
    p.setFont(font);
    p.setPen(Qt::black);
    // Header and footer text is inset half an inch from each side of the paper.
    const double side = 0.5 * dpi;
    auto band = [&](const QString& code, bool top) {
      if (code.isEmpty()) return;
      const HeaderParts parts = ExpandHeader(code, n + 1, total, file, sheet.name());
      const double lineHeight = p.fontMetrics().height();
      // headerMargin and footerMargin are inches: the header's top and the footer's bottom sit
      // that far from the paper's top and bottom edges.
      const double edge = (top ? setup.headerMargin : setup.footerMargin) * dpi;
      const QRectF r(pages.paper.left() + side,
                     top ? pages.paper.top() + edge : pages.paper.bottom() - edge - lineHeight,
                     pages.paper.width() - 2 * side, lineHeight);
      // The three parts are drawn into the same band with three alignments, each aligned within
      // the full band width.
      p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, parts.left);
      p.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter, parts.centre);
      p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, parts.right);
    };
    band(setup.header, true);
    band(setup.footer, false);
  }
  p.end();
  return true;
}

}  // namespace workbook
