/*
 * Checks the .xlsx export of a grid. Each call asks the UI for a file, writes every grid row into
 * sheet rows from row 1, fixed header row included, and returns Done, Cancelled or Failed. The
 * workbook is read back through DumpXlsx to check values, number formats, cell types and column
 * widths.
 */
#include "common/export_grid_to_excel.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include "grid/grid_model.h"
#include "support/scripted_ui.h"
#include "support/xlsx_dump.h"

using common::ExportOutcome;

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(ExportGridToExcel, WritesEveryCellFromRowOneWithoutAMessage) {
  QTemporaryDir dir;
  testsupport::ScriptedUi ui;
  grid::GridModel g;
  // 28 columns make the last one AB, so two-letter column names get written.
  g.setColumnCount(28);  // wider than the alphabet
  g.setRowCount(2);
  g.setFixedRows(1);
  g.setCellText(0, 0, QStringLiteral("日期"));
  g.setCellText(0, 27, QStringLiteral("末列"));
  g.setCellText(1, 0, QStringLiteral("13-05-03"));
  g.setCellText(1, 1, QStringLiteral("0012"));
  // Read back as the number 12345, so grouping commas must be stripped before writing.
  g.setCellText(1, 2, QStringLiteral("12,345.00"));
  // A zero-width column is still exported, with width 0 (checked at D below).
  g.setColumnWidth(3, 0);  // hidden columns go too
  g.setCellText(1, 3, QStringLiteral("隐藏"));
  g.setCellText(1, 4, QStringLiteral("5.00"));
  g.setCellText(1, 5, QStringLiteral("6222021234567890123"));  // a bank account
  g.setCellText(1, 6, QStringLiteral("摘\u0001要"));
  g.setCellText(1, 7, QStringLiteral("5010101001"));  // an account code
  g.setColumnWidth(2, 60);
  g.setColumnWidth(6, 210);

  // The chosen .xls name is written as .xlsx, which is the file read below.
  ui.chooseFile(dir.filePath(QStringLiteral("凭证.xls")));
  ASSERT_EQ(common::ExportGridToExcel(g, ui), ExportOutcome::Done);
  // A successful export shows no message and opens no document.
  EXPECT_TRUE(ui.messages.isEmpty());
  EXPECT_TRUE(ui.openedDocuments.isEmpty());
  const QJsonObject sheet =
      testsupport::DumpXlsx(dir.filePath(QStringLiteral("凭证.xlsx")))[u"sheets"_s][0].toObject();
  const QJsonObject cells = sheet[u"cells"_s].toObject();
  EXPECT_EQ(cells[u"A1"_s][u"v"_s].toString(), QStringLiteral("日期"));
  EXPECT_EQ(cells[u"AB1"_s][u"v"_s].toString(), QStringLiteral("末列"));
  EXPECT_EQ(cells[u"A2"_s][u"v"_s].toString(), QStringLiteral("13-05-03"));
  EXPECT_EQ(cells[u"B2"_s][u"v"_s].toString(), QStringLiteral("0012"));
  EXPECT_DOUBLE_EQ(cells[u"C2"_s][u"v"_s].toDouble(), 12345);
  EXPECT_EQ(cells[u"D2"_s][u"v"_s].toString(), QStringLiteral("隐藏"));
  // What the grid shows: the decimals, every digit, no character XML refuses.
  EXPECT_DOUBLE_EQ(cells[u"E2"_s][u"v"_s].toDouble(), 5);
  EXPECT_EQ(cells[u"E2"_s][u"fmt"_s].toString(), QStringLiteral("#,##0.00"));
  EXPECT_EQ(cells[u"F2"_s][u"v"_s].toString(), QStringLiteral("6222021234567890123"));
  EXPECT_EQ(cells[u"G2"_s][u"v"_s].toString(), QStringLiteral("摘要"));
  // Codes stay text, as the grid shows them, not 5.01E+09.
  EXPECT_EQ(cells[u"H2"_s][u"v"_s].toString(), QStringLiteral("5010101001"));
  EXPECT_EQ(cells[u"H2"_s][u"t"_s].toString(), QStringLiteral("s"));
  // The grid's widths, and room for every amount, date and code: no "###".
  const QJsonObject widths = sheet[u"widths"_s].toObject();
  // Nine characters need at least 11 width units, even though the grid gave the column only 60
  // pixels.
  EXPECT_GE(widths[u"C"_s].toDouble(), 11);        // "12,345.00" in a column of 60 pixels
  EXPECT_GE(widths[u"F"_s].toDouble(), 21);        // the bank account
  // 210 pixels come out as about 30 characters, the grid width kept at seven pixels a character.
  EXPECT_NEAR(widths[u"G"_s].toDouble(), 30, 1);   // a text keeps the grid's width
  EXPECT_DOUBLE_EQ(widths[u"D"_s].toDouble(), 0);  // hidden in the grid, hidden here
}

TEST(ExportGridToExcel, HeaderOnlyGridCancelAndFailedSave) {
  QTemporaryDir dir;
  testsupport::ScriptedUi ui;
  grid::GridModel g;
  g.setColumnCount(2);
  g.setRowCount(1);
  g.setCellText(0, 0, QStringLiteral("编号"));
  g.setCellText(0, 1, QStringLiteral("日志"));

  // No file is queued in the UI, so the save is cancelled.
  EXPECT_EQ(common::ExportGridToExcel(g, ui), ExportOutcome::Cancelled);

  ui.chooseFile(dir.filePath(QStringLiteral("日志.xlsx")));
  ASSERT_EQ(common::ExportGridToExcel(g, ui), ExportOutcome::Done);
  const QJsonObject s =
      testsupport::DumpXlsx(dir.filePath(QStringLiteral("日志.xlsx")))[u"sheets"_s][0].toObject();
  EXPECT_EQ(s[u"cells"_s][u"B1"_s][u"v"_s].toString(), QStringLiteral("日志"));
  // A header-only grid writes row 1 and no other row.
  for (const QString& cell : s[u"cells"_s].toObject().keys())
    EXPECT_TRUE(cell.endsWith(u'1')) << cell.toStdString();

  // The folder does not exist, so the save fails with exactly one message.
  ui.chooseFile(dir.filePath(QStringLiteral("无此目录/日志")));
  EXPECT_EQ(common::ExportGridToExcel(g, ui), ExportOutcome::Failed);
  EXPECT_EQ(ui.messages.size(), 1);
}

}  // namespace
