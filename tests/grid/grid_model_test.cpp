#include "grid/grid_model.h"

#include <gtest/gtest.h>

namespace grid {
namespace {

GridModel MakeGrid(int rows, int columns) {
  GridModel g;
  g.setColumnCount(columns);
  g.setRowCount(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) g.setCellText(r, c, QStringLiteral("%1,%2").arg(r).arg(c));
  return g;
}

TEST(GridModel, RowCountKeepsFixedRowsAndTheirTexts) {
  GridModel g = MakeGrid(5, 2);
  g.setRowCount(0);
  EXPECT_EQ(g.rowCount(), 1);
  EXPECT_EQ(g.cellText(0, 1), "0,1");
  g.setRowCount(3);
  EXPECT_EQ(g.cellText(1, 0), "");
  EXPECT_EQ(g.cellText(7, 0), "");  // outside reads as empty
  EXPECT_EQ(g.cellText(-1, 0), "");
  g.setFixedRows(2);
  g.setRowCount(1);
  EXPECT_EQ(g.rowCount(), 2);
}

TEST(GridModel, InsertAndDeleteRowsMoveCellsLooksAndMerges) {
  GridModel g = MakeGrid(4, 3);
  g.mergeBlock(2, 0, 3, 1);
  g.alignBlock(2, 2, 2, 2, AlignRight);
  g.insertRow(QStringLiteral("a\tb\tc\td"), 1);
  EXPECT_EQ(g.rowCount(), 5);
  EXPECT_EQ(g.cellText(1, 0), "a");
  EXPECT_EQ(g.cellText(1, 2), "c");
  EXPECT_EQ(g.cellText(2, 0), "1,0");
  EXPECT_EQ(g.cellAlignment(3, 2), AlignRight);
  EXPECT_TRUE(g.isMerged(4, 1));
  EXPECT_FALSE(g.isMerged(2, 0));

  g.insertRow();  // appends
  g.insertRow({}, 99);
  EXPECT_EQ(g.rowCount(), 7);
  g.insertRow({}, 4);  // inside the merge: the block grows
  EXPECT_EQ(g.mergedBlock(3, 0).lastRow, 5);

  g.deleteRow(0);  // fixed row stays
  EXPECT_EQ(g.cellText(0, 0), "0,0");
  g.deleteRow(4);
  g.deleteRow(4);  // block shrinks to one row, still two columns
  EXPECT_EQ(g.mergedBlock(3, 1).firstRow, 3);
  EXPECT_EQ(g.mergedBlock(3, 1).lastRow, 3);
  g.deleteRow(3);
  EXPECT_TRUE(g.merges().empty());
}

TEST(GridModel, BlocksPastTheGridStopAtItsEdge) {
  GridModel g = MakeGrid(3, 4);
  g.alignBlock(1, 1, 100, 100, AlignCentre);
  EXPECT_EQ(g.cellAlignment(2, 3), AlignCentre);
  EXPECT_EQ(g.cellAlignment(1, 0), AlignNone);
  g.mergeBlock(0, 2, 0, 99);
  EXPECT_EQ(g.mergedBlock(0, 3).firstColumn, 2);
  EXPECT_EQ(g.mergedBlock(0, 3).lastColumn, 3);
  g.colourBlock(0, 0, 0, 99, HeaderTeal);
  EXPECT_EQ(g.cellTextColour(0, 3), HeaderTeal);
  EXPECT_EQ(g.cellTextColour(1, 3), Black);
}

TEST(GridModel, NewMergeReplacesOverlappingOnes) {
  GridModel g = MakeGrid(3, 4);
  g.mergeBlock(0, 0, 0, 1);
  g.mergeBlock(0, 2, 0, 3);
  g.mergeBlock(0, 1, 1, 2);
  ASSERT_EQ(g.merges().size(), 1u);
  EXPECT_FALSE(g.isMerged(0, 0));
  EXPECT_TRUE(g.isMerged(1, 1));
}

TEST(GridModel, MergedSizesSumTheBlocksColumnsAndRows) {
  GridModel g = MakeGrid(4, 4);
  g.setDefaultRowHeight(20);
  g.setColumnWidth(1, 100);
  g.setColumnWidth(2, 40);
  g.setRowHeight(2, 30);
  g.mergeBlock(1, 1, 2, 2);
  EXPECT_EQ(g.mergedWidth(2, 2), 140);
  EXPECT_EQ(g.mergedHeight(1, 1), 50);
  EXPECT_EQ(g.mergedWidth(0, 0), g.defaultColumnWidth());
  EXPECT_EQ(g.mergedHeight(3, 3), 20);
}

TEST(GridModel, BackgroundComesFromCellThenHeaderThenStripes) {
  GridModel g = MakeGrid(5, 3);
  g.setFixedColumns(1);
  g.setRowStripes(1, White, StripeGreen);
  EXPECT_EQ(g.cellBackground(1, 1), White);
  EXPECT_EQ(g.cellBackground(2, 1), StripeGreen);
  EXPECT_EQ(g.cellBackground(3, 2), White);
  EXPECT_EQ(g.cellBackground(0, 1), g.fixedBackground());
  EXPECT_EQ(g.cellBackground(2, 0), g.fixedBackground());
  g.setCellBackground(2, 1, Rgb(1, 2, 3));
  EXPECT_EQ(g.cellBackground(2, 1), Rgb(1, 2, 3));
  g.setRowStripes(0, White, StripeGreen);
  EXPECT_EQ(g.cellBackground(2, 2), White);
}

TEST(GridModel, ClearEmptiesCellsAndLooksButKeepsCounts) {
  GridModel g = MakeGrid(3, 3);
  g.mergeBlock(0, 0, 0, 1);
  g.alignBlock(0, 0, 2, 2, AlignLeft);
  g.setCellFont(1, 1, QStringLiteral("黑体"), 16, Bold | Italic);
  g.setColumnWidth(1, 77);
  g.clear();
  EXPECT_EQ(g.rowCount(), 3);
  EXPECT_EQ(g.cellText(2, 2), "");
  EXPECT_TRUE(g.merges().empty());
  EXPECT_EQ(g.cellAlignment(1, 1), AlignNone);
  EXPECT_EQ(g.cellFontName(1, 1), g.fontName());
  EXPECT_EQ(g.cellFontStyle(1, 1), 0);
  EXPECT_EQ(g.columnWidth(1), 77);
}

// Texts outlive overwrites, dropped rows and columns, and the repacking that
// reclaims what those left behind; long texts and column growth keep theirs too.
TEST(GridModel, TextsSurviveOverwritesAndRepacking) {
  GridModel g = MakeGrid(40, 3);
  const QString wide(1500, QLatin1Char('x'));
  const QString longText = QString(5000, QLatin1Char('y')) + QStringLiteral("末");
  for (int round = 0; round < 30; ++round)  // megabytes of overwritten text
    for (int r = 1; r < 40; ++r) g.setCellText(r, 1, wide + QString::number(round));
  g.setCellText(2, 2, longText);
  g.deleteRow(3);
  g.setColumnCount(5);
  g.setCellText(1, 1, QString());
  EXPECT_EQ(g.cellText(1, 1), "");
  EXPECT_EQ(g.cellText(2, 1), wide + "29");
  EXPECT_EQ(g.cellText(2, 2), longText);
  EXPECT_EQ(g.cellText(3, 0), "4,0");
  EXPECT_EQ(g.cellText(3, 4), "");
  g.setColumnCount(2);
  g.setColumnCount(3);
  EXPECT_EQ(g.cellText(2, 2), "");
  EXPECT_EQ(g.cellText(38, 1), wide + "29");
  EXPECT_EQ(g.cellText(0, 0), "0,0");
}

// Listings run to hundreds of thousands of rows; inserts, deletes and column
// changes must carry every row along, not only the first few thousand.
TEST(GridModel, LongGridsKeepEveryRowThroughEdits) {
  GridModel g = MakeGrid(9000, 2);
  g.insertRow(QStringLiteral("new\tline"), 10);
  g.deleteRow(4500);
  g.setColumnCount(3);
  g.setRowHeight(8999, 30);
  ASSERT_EQ(g.rowCount(), 9000);
  EXPECT_EQ(g.cellText(9, 1), "9,1");
  EXPECT_EQ(g.cellText(10, 1), "line");
  EXPECT_EQ(g.cellText(4499, 0), "4498,0");
  EXPECT_EQ(g.cellText(4500, 0), "4500,0");
  EXPECT_EQ(g.cellText(8999, 1), "8999,1");
  EXPECT_EQ(g.cellText(8999, 2), "");
  EXPECT_EQ(g.rowHeight(8999), 30);
  g.setRowCount(5000);
  g.setRowCount(9000);
  EXPECT_EQ(g.cellText(4999, 0), "4999,0");
  EXPECT_EQ(g.cellText(5000, 0), "");
  EXPECT_EQ(g.rowHeight(8999), g.defaultRowHeight());
}

// A listing writes its rows in batches with texts stored once for many cells;
// cut back to its header, a big grid keeps the header's texts and looks, and
// the next listing starts clean.
TEST(GridModel, BatchWritesShareTextsAndCuttingBackKeepsTheHeader) {
  GridModel g = MakeGrid(1, 3);
  g.setCellText(0, 2, QString(3000, QLatin1Char('h')));  // too long to share
  g.alignBlock(0, 0, 0, 2, AlignCentre);
  GridModel::SharedText before;  // stored in the first round, written in the second
  for (int round = 0; round < 2; ++round) {
    g.setRowCount(30001);
    const GridModel::SharedText day = g.shareText(QStringLiteral("2013-01-0") + QString::number(round));
    const GridModel::SharedText wide = g.shareText(QString(2500, QLatin1Char('w')));
    {
      GridModel::RowWriter rows(g);
      for (int r = 1; r <= 30000; ++r) {
        rows.setText(r, 0, day);
        rows.setText(r, 1, QString::number(r * 7 + round));
        if (r % 1000 == 0) rows.setText(r, 2, wide);
      }
      rows.setText(5, 0, QStringLiteral("改"));  // over a shared text
      if (round == 1) rows.setText(6, 0, before);  // stored before the grid was cut back
    }
    if (round == 0) before = day;
    ASSERT_EQ(g.cellText(6, 0), "2013-01-00");
    ASSERT_EQ(g.cellText(4, 0), "2013-01-0" + QString::number(round));
    ASSERT_EQ(g.cellText(5, 0), "改");
    ASSERT_EQ(g.cellText(30000, 1), QString::number(30000 * 7 + round));
    ASSERT_EQ(g.cellText(3000, 2), QString(2500, QLatin1Char('w')));
    ASSERT_EQ(g.cellText(3001, 2), "");
    g.setRowCount(1);
    EXPECT_EQ(g.cellText(0, 0), "0,0");
    EXPECT_EQ(g.cellText(0, 2), QString(3000, QLatin1Char('h')));
    EXPECT_EQ(g.cellAlignment(0, 1), AlignCentre);
    g.setRowCount(3);
    EXPECT_EQ(g.cellText(1, 0), "");
  }
}

// Big grids share the characters of repeated short texts. A shared text must
// survive its first holder being overwritten and repacked away, and a cleared
// grid refilling its chunks must never show what they held before.
TEST(GridModel, RepeatedTextsStayTheirOwnThroughClearAndRepack) {
  GridModel g = MakeGrid(1, 3);
  const auto fill = [&](const QString& tag) {
    g.setRowCount(20000);
    for (int r = 1; r < 20000; ++r) {
      g.setCellText(r, 0, tag + QString::number(r % 37));   // repeats
      g.setCellText(r, 1, tag + QString::number(r));        // unique
      g.setCellText(r, 2, tag + QString::number(r / 100));  // runs down the column
    }
  };
  fill(QStringLiteral("甲"));
  fill(QStringLiteral("甲"));  // the same texts again: shared with garbage
  g.clear();
  fill(QStringLiteral("甲"));              // the old characters are written over as it goes
  for (int round = 0; round < 3; ++round)  // garbage enough to repack
    for (int r = 1; r < 20000; r += 2) g.setCellText(r, 1, QString(40, QLatin1Char('z')));
  g.setCellText(5, 0, QStringLiteral("改"));
  for (int r = 1; r < 20000; ++r) {
    ASSERT_EQ(g.cellText(r, 0), r == 5 ? QStringLiteral("改") : "甲" + QString::number(r % 37));
    ASSERT_EQ(g.cellText(r, 1), r % 2 ? QString(40, QLatin1Char('z')) : "甲" + QString::number(r));
    ASSERT_EQ(g.cellText(r, 2), "甲" + QString::number(r / 100));
  }
}

TEST(GridModel, CursorFollowsRowsAndLeavesWhenTheyGo) {
  GridModel g = MakeGrid(5, 2);
  EXPECT_EQ(g.cursorRow(), -1);
  g.setCursor(3, 1);
  g.insertRow({}, 1);
  EXPECT_EQ(g.cursorRow(), 4);
  g.deleteRow(2);
  EXPECT_EQ(g.cursorRow(), 3);
  g.setCursor(9, 0);  // outside: ignored
  EXPECT_EQ(g.cursorRow(), 3);
  g.setRowCount(2);
  EXPECT_EQ(g.cursorRow(), -1);
}

TEST(GridModel, EveryChangeIsReported) {
  GridModel g;
  int calls = 0;
  g.setChangedCallback([&] { ++calls; });
  g.setColumnCount(3);
  g.setCellText(0, 0, QStringLiteral("x"));
  g.insertRow();
  g.mergeBlock(0, 0, 0, 2);
  EXPECT_EQ(calls, 4);
}

}  // namespace
}  // namespace grid
