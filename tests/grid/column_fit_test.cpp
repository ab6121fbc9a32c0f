/*
 * Checks that the grid's column fitting, which keeps each column's width up to date as cells
 * change, gives the same result as measuring every cell from scratch. WholeWidth is the reference
 * measure of one cell, and Fitted decides which texts may widen a column: non-empty texts without
 * letters. MeasuredWhole applies both to every unmerged cell, then widens the last shown column of
 * each merge whose text overflows its columns. The three tests compare per-text widths with the
 * painter's, kept widths after a fixed list of changes, and kept widths over a seeded random walk,
 * forcing layouts midway so that changes meet widths already kept.
 */
#include "grid/column_fit.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLocale>
#include <cmath>
#include <functional>
#include <random>

#include "grid/grid_view.h"

namespace grid {
namespace {

// A cell's width measured the plain way: the text shaped whole unless it is
// all ASCII, whose characters' advances are added up.
int WholeWidth(const GridModel& g, int row, int column) {
  const QString text = g.cellText(row, column);
  QFont font(g.cellFontName(row, column));
  const int size = g.cellFontSize(row, column);
  // A font size of 0 or below falls back to 12 pixels.
  font.setPixelSize(size > 0 ? size : 12);
  const int bits = g.cellFontStyle(row, column);
  font.setBold(bits & Bold);
  font.setItalic(bits & Italic);
  font.setUnderline(bits & Underline);
  font.setStrikeOut(bits & StrikeOut);
  const QFontMetricsF metrics(font);
  qreal width = 0;
  bool ascii = true;
  for (QChar ch : text) ascii = ascii && ch.unicode() < 128;
  if (ascii) {
    // Control characters below 32, such as the tab in 1\t2, add no width when advances are summed.
    for (QChar ch : text) width += ch.unicode() < 32 ? 0 : metrics.horizontalAdvance(ch);
  } else {
    width = metrics.horizontalAdvance(text);
  }
  // The width is rounded up and 5 pixels of margin are added; an advance of 70.2 gives 76.
  return int(std::ceil(width)) + 5;
}

// Only texts with no letters widen a column, such as amounts, dates and voucher numbers. CJK
// ideographs like 借 are letters to QChar::isLetter, so summaries never widen a column.
bool Fitted(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar ch : text)
    if (ch.isLetter()) return false;
  return true;
}

// Every column's width from every cell measured again, as the grid did on
// every change before it kept them.
std::vector<int> MeasuredWhole(const GridModel& g) {
  std::vector<int> widths(std::size_t(g.columnCount()));
  // Each column starts from its own width, which acts as a floor. Columns of width 0 are hidden
  // and stay at 0.
  for (int c = 0; c < g.columnCount(); ++c) widths[c] = g.columnWidth(c);
  for (int r = 0; r < g.rowCount(); ++r)
    for (int c = 0; c < g.columnCount(); ++c)
      if (widths[c] > 0 && !g.isMerged(r, c) && Fitted(g.cellText(r, c)))
        widths[c] = std::max(widths[c], WholeWidth(g, r, c));
  // A merge's text is measured once, at its top-left cell. Any shortfall over the summed widths of
  // its shown columns goes to the last shown one: a need of 150 over columns of 40 and 60 adds 50
  // to the second.
  for (const Block& b : g.merges()) {
    if (!Fitted(g.cellText(b.firstRow, b.firstColumn))) continue;
    int shown = 0, last = -1;
    for (int c = b.firstColumn; c <= b.lastColumn; ++c)
      if (widths[c] > 0) shown += widths[c], last = c;
    const int need = WholeWidth(g, b.firstRow, b.firstColumn);
    // A merge whose columns are all hidden adds nothing.
    if (last >= 0 && need > shown) widths[last] += need - shown;
  }
  return widths;
}

// Reading the shown widths lays the view out, which is why layOut only calls Shown.
std::vector<int> Shown(const GridView& view) {
  std::vector<int> widths;
  for (int c = 0; c < view.model().columnCount(); ++c) widths.push_back(view.shownColumnWidth(c));
  return widths;
}

const QString kVoucher = QStringLiteral("2013.12：0417#");

// Texts are added up rather than shaped only where that gives the shaped
// width to the pixel: voucher numbers, dates, amounts, signs, in any font.
TEST(ColumnFit, MeasuresEveryTextAsShapingDoes) {
  // The texts mix ASCII and full-width digits, CJK colons, a tab and kerning pairs. Each is
  // written in three fonts per row, so the painter's measure is compared with the reference in
  // every combination.
  const QString texts[] = {kVoucher,
                           QStringLiteral("13.1：1#"),
                           QStringLiteral("：：："),
                           QStringLiteral("-1,234,567,890.12"),
                           QStringLiteral("2013-01-01"),
                           QStringLiteral("13-12-31"),
                           QStringLiteral("1\t2"),
                           QStringLiteral("（2013）"),
                           QStringLiteral("１２：３４"),
                           QStringLiteral("—— 12.00 ——"),
                           QStringLiteral("合      计"),
                           QStringLiteral("AV fi ：WA")};
  GridModel g;
  g.setColumnCount(3);
  g.setRowCount(int(std::size(texts)));
  for (int r = 0; r < int(std::size(texts)); ++r) {
    for (int c = 0; c < 3; ++c) g.setCellText(r, c, texts[r]);
    g.setCellFont(r, 1, QStringLiteral("黑体"), 16, Bold);
    g.setCellFont(r, 2, QStringLiteral("Serif"), 11, Italic | Underline);
  }
  GridCellPainter cells(g);
  for (int r = 0; r < g.rowCount(); ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(cells.textWidth(r, c), WholeWidth(g, r, c)) << texts[r].toStdString() << " " << c;
}

// Widths kept as cells are written are the widths of measuring the whole
// grid again, after every kind of change.
TEST(ColumnFit, KeptWidthsAreThoseOfMeasuringEverything) {
  const QString wide = QStringLiteral("-9,999,999,999.99");
  const struct Case {
    const char* name;
    // `layOut` lays the view out midway, so the change meets kept widths.
    std::function<void(GridModel&, const std::function<void()>& layOut)> change;
  } cases[] = {
      {"append lines",
       [](GridModel& g, const auto&) {
         // Appends a row shaped like a listing line: a date, a summary, an amount and a voucher
         // number.
         const int r = g.rowCount();
         g.insertRow();
         g.setCellText(r, 0, QStringLiteral("13-01-%1").arg(r % 28 + 1, 2, 10, QChar('0')));
         g.setCellText(r, 1, QStringLiteral("付第%1笔款").arg(r));
         g.setCellText(r, 2, QString::number(r * 1234.5, 'f', 2));
         g.setCellText(r, 3, kVoucher);
       }},
      {"overwrite the widest narrower",
       [&](GridModel& g, const auto& layOut) {
         g.setCellText(3, 2, wide);
         layOut();
         // The widest amount is replaced by a narrower one after a layout, so the kept width must
         // shrink back.
         g.setCellText(3, 2, QStringLiteral("1.00"));
       }},
      {"the text above again in a larger font",
       [](GridModel& g, const auto&) {
         const int r = g.rowCount();
         g.insertRow();
         g.setCellFont(r, 3, QStringLiteral("宋体"), 24, Bold);
         g.setCellText(r, 3, kVoucher);
       }},
      {"overwrite wider", [&](GridModel& g, const auto&) { g.setCellText(4, 2, wide); }},
      {"overwrite the widest with words",
       [](GridModel& g, const auto&) { g.setCellText(4, 2, QStringLiteral("摘要文字")); }},
      {"overwrite the widest with the same",
       [&](GridModel& g, const auto& layOut) {
         g.setCellText(5, 2, wide);
         g.setCellText(6, 2, wide);
         layOut();
         // With two equally wide cells, clearing one of them must keep the width.
         g.setCellText(5, 2, QString());
       }},
      {"separators added",
       [](GridModel& g, const auto&) {
         for (int r = 1; r < g.rowCount(); ++r)
           g.setCellText(r, 2, QLocale(QLocale::English).toString(r * 1234567.5, 'f', 2));
       }},
      {"delete the widest row",
       [&](GridModel& g, const auto& layOut) {
         g.setCellText(6, 3, kVoucher + kVoucher);
         layOut();
         // Deleting the row that holds the doubled voucher number must drop that width.
         g.deleteRow(6);
       }},
      {"insert a line in the middle",
       [](GridModel& g, const auto&) {
         g.insertRow(QStringLiteral("13-02-02\t\t12,345,678.00\t2013.02：12345#"), 3);
       }},
      {"merge over the widest",
       [](GridModel& g, const auto& layOut) {
         g.setCellText(2, 3, QStringLiteral("2013.02：123456789#"));
         layOut();
         // After a layout, a merge is laid over the cell holding the long voucher number; the kept
         // widths must then equal a full measure again.
         g.mergeBlock(2, 2, 2, 3);
       }},
      {"merge replaced",
       [](GridModel& g, const auto& layOut) {
         g.setCellText(5, 0, QStringLiteral("2013-12-31 23:59"));
         g.mergeBlock(5, 0, 6, 1);
         layOut();
         // A second merge overlapping the first is applied after a layout.
         g.mergeBlock(6, 1, 7, 1);
       }},
      {"merged amount wider than its columns",
       [&](GridModel& g, const auto&) {
         g.mergeBlock(1, 0, 1, 1);
         // A merge's text wider than its columns widens the merge's last shown column.
         g.setCellText(1, 0, wide + wide);
       }},
      {"deleted row collapses a merge",
       [](GridModel& g, const auto& layOut) {
         g.setCellText(9, 2, QStringLiteral("88,888,888,888.88"));
         g.mergeBlock(8, 2, 9, 2);
         layOut();
         // Deleting the merge's first row changes both the merge and the rows below it.
         g.deleteRow(8);
       }},
      {"cell font larger, then smaller",
       [](GridModel& g, const auto& layOut) {
         g.setCellFont(7, 2, QStringLiteral("宋体"), 20, Bold);
         layOut();
         g.setCellFont(7, 2, QStringLiteral("宋体"), 9, 0);
       }},
      {"grid font", [](GridModel& g, const auto&) { g.setFont(QStringLiteral("Serif"), 14); }},
      {"hidden column shown again",
       [&](GridModel& g, const auto& layOut) {
         // Width 0 hides column 3, so its wide text is not kept. Showing the column again at 30
         // must fit that text at once.
         g.setColumnWidth(3, 0);
         g.setCellText(2, 3, wide + wide);
         layOut();
         g.setColumnWidth(3, 30);
       }},
      {"shrunk", [](GridModel& g, const auto&) { g.setRowCount(g.rowCount() / 2); }},
      {"cleared and refilled",
       [](GridModel& g, const auto&) {
         g.clear();
         g.setRowCount(1);
         g.setRowCount(3);
         g.setCellText(2, 1, QStringLiteral("（1）"));
       }},
      {"columns added",
       [](GridModel& g, const auto&) {
         // A new column's cells are measured like the others.
         g.setColumnCount(5);
         g.setCellText(1, 4, kVoucher);
       }},
  };

  GridView view;
  GridModel& g = view.model();
  g.setColumnCount(4);
  g.setRowCount(1);
  // These widths are the floors the columns never fit below.
  const int own[] = {40, 120, 60, 50};
  for (int c = 0; c < 4; ++c) g.setColumnWidth(c, own[c]);
  const auto layOut = [&] { Shown(view); };
  // Thirty appended lines come first, so every case works on a populated grid.
  for (int i = 0; i < 30; ++i) cases[0].change(g, layOut);
  for (const Case& c : cases) {
    c.change(g, layOut);
    // Both the view's kept widths and FittedColumnWidths computed from the model alone must equal
    // the full measure.
    EXPECT_EQ(Shown(view), MeasuredWhole(g)) << c.name;
    EXPECT_EQ(FittedColumnWidths(g), MeasuredWhole(g)) << c.name;
    for (int i = 0; i < 12; ++i) cases[0].change(g, layOut);  // a list growing between changes
    EXPECT_EQ(Shown(view), MeasuredWhole(g)) << c.name << ", then appended";
  }
}

// The same over a long random walk of writes, overwrites, rows, merges and
// fonts, with layouts at random points in between.
TEST(ColumnFit, KeptWidthsFollowRandomChanges) {
  const QString texts[] = {QString(),
                           QStringLiteral("1"),
                           QStringLiteral("12.50"),
                           QStringLiteral("-1,234.00"),
                           QStringLiteral("999,999,999.99"),
                           QStringLiteral("13-01-01"),
                           QStringLiteral("2013.1：1#"),
                           QStringLiteral("2013.12：9999#"),
                           QStringLiteral("借"),
                           QStringLiteral("收到拨款"),
                           QStringLiteral("（12）")};
  GridView view;
  GridModel& g = view.model();
  g.setColumnCount(4);
  g.setRowCount(12);
  for (int c = 0; c < 4; ++c) g.setColumnWidth(c, 30);
  // The fixed seed of 17 makes the walk repeatable, so a failing step number can be reproduced.
  std::mt19937 random(17);
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  for (int step = 0; step < 3000; ++step) {
    const int r = pick(g.rowCount()), c = pick(g.columnCount());
    // pick(20) has 20 outcomes. Cases 0 to 6 take one each and the remaining 13 write a single
    // cell, so writes dominate.
    switch (pick(20)) {
      case 0:
        g.insertRow(texts[pick(11)] + "\t" + texts[pick(11)], pick(g.rowCount() + 1));
        break;
      case 1:
        g.deleteRow(r);
        break;
      case 2:
        g.mergeBlock(r, c, r + pick(2), c + pick(2));
        break;
      case 3:
        g.setCellFont(r, c, QStringLiteral("宋体"), 10 + pick(8), pick(2) ? Bold : 0);
        break;
      case 4:
        // The row count moves by -3 to +3 but never drops below 2.
        g.setRowCount(std::max(2, g.rowCount() + pick(7) - 3));
        break;
      case 5:
        // One time in four the column is hidden; otherwise it is shown at 30.
        g.setColumnWidth(c, pick(4) == 0 ? 0 : 30);
        break;
      case 6: {  // a listing's batch: shared texts and texts of its own, over old ones
        // One shared text is written into up to five rows of column c, next to each row's own text
        // in the following column.
        const GridModel::SharedText shared = g.shareText(texts[pick(11)]);
        GridModel::RowWriter rows(g);
        for (int row = r; row < g.rowCount() && row < r + 5; ++row) {
          rows.setText(row, c, shared);
          rows.setText(row, (c + 1) % g.columnCount(), texts[pick(11)]);
        }
        break;
      }
      default:
        g.setCellText(r, c, texts[pick(11)]);
    }
    // The comparison runs on about one step in four. Since reading the shown widths lays the view
    // out, layouts also fall at random points.
    if (pick(4) == 0) ASSERT_EQ(Shown(view), MeasuredWhole(g)) << "step " << step;
  }
}

}  // namespace
}  // namespace grid
