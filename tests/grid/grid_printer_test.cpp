/*
 * Prints a nine-column ledger whose two fixed rows hold a title cell merged down both of them.
 * Whole grids go to A4 PDF files in a temporary directory. The page count that print returns is
 * checked against a range and against the page objects found in the written file. pageRows is
 * checked on its own for splitting the body rows into ordered, unbroken page ranges.
 */
#include "grid/grid_printer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace grid {
namespace {

GridModel Ledger(int bodyRows) {
  GridModel g;
  g.setColumnCount(9);
  g.setFixedRows(2);
  g.setRowCount(2 + bodyRows);
  const int widths[] = {25, 25, 40, 40, 250, 100, 100, 40, 100};
  for (int c = 0; c < 9; ++c) g.setColumnWidth(c, widths[c]);
  g.setCellText(0, 4, QStringLiteral("摘  要"));
  g.mergeBlock(0, 4, 1, 4);
  for (int r = 2; r < g.rowCount(); ++r) g.setCellText(r, 8, QString::number(r));
  g.setPrintTitle(QStringLiteral("明 细 账"), QStringLiteral("宋体"), 12, 1);
  return g;
}

int PdfPages(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  // The lookahead skips the /Pages tree node, so each match is one printed page.
  return int(
      QString::fromLatin1(file.readAll()).count(QRegularExpression("/Type\\s*/Page\\b(?!s)")));
}

int PrintToPdf(const GridModel& g, const QString& path) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setPageSize(QPageSize(QPageSize::A4));
  return GridPrinter(g).print(printer);
}

TEST(GridPrinter, PrintsAsManyPagesAsTheRowsNeed) {
  QTemporaryDir dir;
  const struct {
    int bodyRows, minPages, maxPages;
  } cases[] = {{0, 1, 1}, {10, 1, 1}, {500, 500 * 18 / 1123 + 1, 500 * 18 / 900 + 1}};
  for (const auto& k : cases) {
    const QString path = dir.filePath(QStringLiteral("p%1.pdf").arg(k.bodyRows));
    const int pages = PrintToPdf(Ledger(k.bodyRows), path);
    EXPECT_GE(pages, k.minPages) << k.bodyRows;
    EXPECT_LE(pages, k.maxPages) << k.bodyRows;
    EXPECT_EQ(PdfPages(path), pages) << k.bodyRows;
  }
}

TEST(GridPrinter, PagesTakeEveryBodyRowOnceInOrder) {
  GridModel g = Ledger(100);
  g.setRowHeight(10, 500);   // taller than what is left on most pages
  g.setRowHeight(11, 2000);  // taller than a whole page: a page of its own
  const auto pages = GridPrinter(g).pageRows(1000);
  int next = 2;
  // Each range must start right after the previous one, from row 2 below the fixed rows, so no row
  // is skipped or repeated.
  for (const auto& [first, last] : pages) {
    EXPECT_EQ(first, next);
    EXPECT_GE(last, first);
    next = last + 1;
  }
  EXPECT_EQ(next, g.rowCount());
  EXPECT_TRUE(std::find(pages.begin(), pages.end(), std::make_pair(11, 11)) != pages.end());
}

}  // namespace
}  // namespace grid
