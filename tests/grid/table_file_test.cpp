/*
 * Loads .grd table files into a GridModel. A shipped register form must come in with its size,
 * texts, bold title, merges, widths and heights, and print on a single PDF page. Each malformed or
 * missing file must fail with a message and leave the grid with no rows or columns.
 */
#include "grid/table_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include "grid/grid_model.h"
#include "grid/grid_printer.h"

namespace grid {
namespace {

TEST(TableFile, LoadsTheShippedSealRegister) {
  GridModel form;
  QString error;
  ASSERT_TRUE(LoadTableFile(ORVESSA_SOURCE_DIR "/Template/SYYZ.grd", form, &error))
      << error.toStdString();
  EXPECT_EQ(form.rowCount(), 9);
  EXPECT_EQ(form.columnCount(), 6);
  EXPECT_EQ(form.fixedRows(), 0);
  EXPECT_EQ(form.cellText(0, 0), "印章使用审批登记表");
  EXPECT_EQ(form.cellFontStyle(0, 0), Bold);
  EXPECT_EQ(form.mergedBlock(0, 3).lastColumn, 5);
  // The two cells the appropriation window writes: the date and the purpose.
  EXPECT_EQ(form.cellText(3, 3), "用印日期");
  EXPECT_EQ(form.mergedBlock(3, 4).lastColumn, 5);
  EXPECT_EQ(form.cellText(5, 0), "用印事由");
  EXPECT_EQ(form.mergedBlock(5, 2).lastColumn, 5);
  EXPECT_EQ(form.columnWidth(4), 120);
  EXPECT_EQ(form.rowHeight(5), 64);

  // The form fills one sheet.
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("register.pdf"));
  // print returns the number of pages written, so 1 means the whole form fits one sheet.
  EXPECT_EQ(GridPrinter(form).print(printer), 1);
}

TEST(TableFile, AnUnreadableTableLeavesTheGridEmpty) {
  QTemporaryDir dir;
  const struct {
    const char* name;
    const char* content;  // nullptr: no file
  } cases[] = {
      {"missing", nullptr},
      {"not json", "rows 3"},
      {"no size", R"({"cells": []})"},
      {"too large", R"({"rows": 100000, "columns": 2})"},
      {"cell outside",
       R"({"rows": 2, "columns": 2, "cells": [{"row": 2, "column": 0, "text": "x"}]})"},
      {"merge outside", R"({"rows": 2, "columns": 2, "merges": [[0, 0, 0, 2]]})"},
      {"merge reversed", R"({"rows": 2, "columns": 2, "merges": [[1, 0, 0, 1]]})"},
      {"bad width", R"({"rows": 2, "columns": 2, "columnWidths": [-5]})"},
  };
  for (const auto& c : cases) {
    const QString path = dir.filePath(QString::fromUtf8(c.name) + ".grd");
    // A null content writes no file, so the missing case is a failure to open.
    if (c.content) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.content);
    }
    GridModel grid;
    // The grid starts with contents so the checks below show that a failed load empties it instead
    // of leaving it as it was.
    grid.setRowCount(4);
    grid.setColumnCount(3);
    grid.setCellText(1, 1, "old");
    QString error;
    EXPECT_FALSE(LoadTableFile(path, grid, &error)) << c.name;
    EXPECT_FALSE(error.isEmpty()) << c.name;
    EXPECT_EQ(grid.rowCount(), 0) << c.name;
    EXPECT_EQ(grid.columnCount(), 0) << c.name;
    // With zero rows and columns every cell is outside, so this write is dropped and reads back
    // empty.
    grid.setCellText(1, 1, "written");  // falls outside: dropped
    EXPECT_EQ(grid.cellText(1, 1), "") << c.name;
  }
}

}  // namespace
}  // namespace grid
