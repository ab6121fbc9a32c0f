#include "grid/grid_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include "grid/column_fit.h"
#include "grid/grid_cell_painter.h"

namespace grid {
namespace {

QColor ToQColor(Colour c) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }

// A ledger-like view: one header row merged over the first two columns,
// a hidden column, stripes, and `rows` body rows.
struct Fixture {
  explicit Fixture(int rows) {
    GridModel& g = view.model();
    g.setColumnCount(5);
    g.setRowCount(rows + 1);
    const int widths[] = {40, 40, 0, 120, 100};
    for (int c = 0; c < 5; ++c) g.setColumnWidth(c, widths[c]);
    g.setCellText(0, 0, QStringLiteral("年"));
    g.mergeBlock(0, 0, 0, 1);
    g.alignBlock(0, 0, 0, 99, AlignCentre);
    g.setRowStripes(1, White, StripeGreen);
    for (int r = 1; r <= rows; ++r) g.setCellText(r, 3, QString::number(r));
    view.resize(400, 300);
    view.show();
    QCoreApplication::processEvents();
  }
  QPoint centre(int row, int column) { return view.cellRect(row, column).center(); }
  GridView view;
};

TEST(GridView, HeaderStaysWhileTheBodyScrollsToTheCursor) {
  Fixture f(20000);
  f.view.model().setCursor(15000, 3);
  QCoreApplication::processEvents();
  const QRect cell = f.view.cellRect(15000, 3);
  EXPECT_TRUE(f.view.viewport()->rect().contains(cell)) << cell.y();
  EXPECT_EQ(f.view.cellAt(cell.center()), std::make_pair(15000, 3));
  EXPECT_EQ(f.view.cellAt(QPoint(5, 5)), std::make_pair(0, 0));
  EXPECT_EQ(f.view.cellAt(QPoint(45, 5)), std::make_pair(0, 1));
  // The hidden column is never hit: x = 80 is where column 3 starts.
  EXPECT_EQ(f.view.cellAt(QPoint(80, cell.center().y())).second, 3);
}

TEST(GridView, DoubleClickAndRightPressReportTheCell) {
  Fixture f(50);
  QSignalSpy doubles(&f.view, &GridView::cellDoubleClicked);
  QSignalSpy rights(&f.view, &GridView::rightButtonPressed);
  QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, {}, f.centre(4, 3));
  ASSERT_EQ(doubles.size(), 1);
  EXPECT_EQ(doubles[0][0].toInt(), 4);
  EXPECT_EQ(doubles[0][1].toInt(), 3);
  EXPECT_EQ(f.view.model().cursorRow(), 4);

  QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, {}, f.centre(0, 0));  // header row
  ASSERT_EQ(doubles.size(), 2);
  EXPECT_EQ(doubles[1][0].toInt(), 0);
  EXPECT_EQ(f.view.model().cursorRow(), 4);  // a header click leaves the cursor

  QTest::mousePress(f.view.viewport(), Qt::RightButton, {}, f.centre(7, 4));
  ASSERT_EQ(rights.size(), 1);
  EXPECT_EQ(rights[0][0].toInt(), 7);
  EXPECT_EQ(f.view.model().cursorRow(), 7);  // the menu acts on the row pointed at
}

// Row edges are laid out again only from the first row that moved; every
// edge still sits where the heights above it put it.
TEST(GridView, RowEdgesFollowRowsThatMoveOrResize) {
  Fixture f(40);
  GridModel& g = f.view.model();
  const auto expectEdges = [&](const char* after) {
    for (int r = 1; r + 1 < g.rowCount(); ++r)
      ASSERT_EQ(f.view.cellRect(r + 1, 3).top() - f.view.cellRect(r, 3).top(), g.rowHeight(r))
          << after << ", row " << r;
  };
  g.setRowHeight(10, 40);
  expectEdges("a tall row");
  g.insertRow({}, 5);
  expectEdges("a row inserted above it");
  g.deleteRow(2);
  expectEdges("a row deleted above it");
  g.setDefaultRowHeight(25);
  expectEdges("another default height");
  g.setRowCount(60);
  g.setRowHeight(55, 3);
  expectEdges("rows added");
  g.setRowCount(30);
  expectEdges("rows dropped");
}

TEST(GridView, DrawsStripesMergesAndLines) {
  Fixture f(10);
  f.view.model().setCursor(-1, -1);
  QCoreApplication::processEvents();
  const QImage image = f.view.viewport()->grab().toImage();
  const QRect row1 = f.view.cellRect(1, 4);
  const QRect row2 = f.view.cellRect(2, 4);
  EXPECT_EQ(image.pixelColor(row1.center()), ToQColor(White));
  EXPECT_EQ(image.pixelColor(row2.center()), ToQColor(StripeGreen));
  // Lines between body cells, none inside the merged header block.
  const QColor line = ToQColor(f.view.model().lineColour());
  EXPECT_EQ(image.pixelColor(39, row1.center().y()), line);
  const QRect header = f.view.cellRect(0, 1);
  EXPECT_EQ(header, f.view.cellRect(0, 0));
  EXPECT_EQ(header.width(), 80);
  EXPECT_EQ(image.pixelColor(39, header.top() + 2), ToQColor(f.view.model().fixedBackground()));
}

}  // namespace
}  // namespace grid

namespace grid {
namespace {

TEST(GridView, KeysMoveTheCursorWithinTheBody) {
  Fixture f(30);
  f.view.setFocus();
  QTest::keyClick(&f.view, Qt::Key_Down);  // no cursor yet: the first body cell
  EXPECT_EQ(f.view.model().cursorRow(), 1);
  QTest::keyClick(&f.view, Qt::Key_Down);
  EXPECT_EQ(f.view.model().cursorRow(), 2);
  QTest::keyClick(&f.view, Qt::Key_End);
  EXPECT_EQ(f.view.model().cursorRow(), 30);
  QTest::keyClick(&f.view, Qt::Key_Down);
  EXPECT_EQ(f.view.model().cursorRow(), 30);
  QTest::keyClick(&f.view, Qt::Key_Home);
  EXPECT_EQ(f.view.model().cursorRow(), 1);  // never into the header

  f.view.model().setRowCount(0);  // only the header left: keys do nothing
  QTest::keyClick(&f.view, Qt::Key_Down);
  EXPECT_EQ(f.view.model().cursorRow(), -1);
}

// No digit, sign or date is ever cut: after a change of content a column
// grows to its widest such text; the model keeps its own width (the minimum),
// words keep the width and show whole in a tool tip.
TEST(GridView, ColumnsGrowSoNoAmountOrDateIsCut) {
  GridView view;
  GridModel& g = view.model();
  g.setColumnCount(5);
  g.setRowCount(3);
  const int widths[] = {100, 0, 60, 120, 100};
  for (int c = 0; c < 5; ++c) g.setColumnWidth(c, widths[c]);
  g.setCellText(0, 0, QStringLiteral("借  方"));
  g.setCellText(1, 0, QStringLiteral("-1,234,567,890.12"));
  g.setCellText(1, 1, QStringLiteral("9,999,999,999.99"));  // hidden column
  g.setCellText(1, 2, QStringLiteral("2013-01-01"));
  const QString summary = QStringLiteral("收到财政拨款并转入零余额账户用于支付本年度各项经费支出");
  g.setCellText(1, 3, summary);
  g.setCellText(1, 4, QStringLiteral("12.00"));
  g.alignBlock(1, 0, 2, 4, AlignRight);
  view.resize(600, 200);
  view.show();
  QCoreApplication::processEvents();

  GridCellPainter cells(g);
  const int amount = cells.textWidth(1, 0);
  ASSERT_GT(amount, 100);
  EXPECT_EQ(view.shownColumnWidth(0), amount);
  EXPECT_EQ(view.shownColumnWidth(1), 0);
  EXPECT_EQ(view.shownColumnWidth(2), std::max(60, cells.textWidth(1, 2)));
  EXPECT_EQ(view.shownColumnWidth(3), 120);
  EXPECT_EQ(view.shownColumnWidth(4), 100);
  EXPECT_EQ(g.columnWidth(0), 100);
  EXPECT_EQ(view.cellRect(1, 0).width(), amount);
  EXPECT_EQ(FittedColumnWidths(g),
            std::vector<int>({amount, 0, view.shownColumnWidth(2), 120, 100}));

  // The summary is cut: a tool tip shows it whole; the amount is not.
  auto tipAt = [&](int row, int column) {
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    const QPoint at = view.cellRect(row, column).center();
    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &help);
    const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return tip;
  };
  EXPECT_EQ(tipAt(1, 3), summary);
  EXPECT_EQ(tipAt(1, 0), QString());

  // Dragging the header border of the amount column narrows it; moving the
  // current cell keeps that; new content fits the columns again.
  const int y = view.cellRect(0, 0).center().y();
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(amount, y));
  QTest::mouseMove(view.viewport(), QPoint(70, y));
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(70, y));
  EXPECT_EQ(view.shownColumnWidth(0), 70);
  EXPECT_EQ(tipAt(1, 0), QStringLiteral("-1,234,567,890.12"));
  g.setCursor(2, 4);
  QCoreApplication::processEvents();
  EXPECT_EQ(view.shownColumnWidth(0), 70);
  g.setCellText(2, 0, QStringLiteral("1.00"));
  QCoreApplication::processEvents();
  EXPECT_EQ(view.shownColumnWidth(0), amount);
}

}  // namespace
}  // namespace grid
