// grid-bench: times the grid on a ledger of many rows: filling the model as
// the ledger builds do (append a row, set its cells, align it), painting the
// view at the top, middle and end, the XML workbook export, and printing.
// Usage: grid-bench [rows] (default 20000). Run with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>

#include "grid/grid_printer.h"
#include "grid/grid_view.h"
#include "workbook/spreadsheet_xml.h"

namespace {

// Returns the milliseconds since the last start or restart and restarts the timer, so consecutive
// calls time consecutive phases.
double Ms(QElapsedTimer& t) {
  const double ms = t.nsecsElapsed() / 1e6;
  t.restart();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
  grid::GridView view;
  grid::GridModel& g = view.model();
  view.resize(1000, 700);
  // The view is shown and its events processed before timing starts, so the first show is not
  // counted as filling.
  view.show();
  QCoreApplication::processEvents();

  QElapsedTimer t;
  t.start();
  g.setColumnCount(10);
  g.setRowCount(1);
  const int widths[] = {40, 25, 25, 40, 40, 250, 100, 100, 50, 100};
  for (int c = 0; c < 10; ++c) g.setColumnWidth(c, widths[c]);
  g.setRowStripes(1, grid::White, grid::StripeGreen);
  // Each row is appended after header row 0, and its index is read back from rowCount(), as the
  // ledger builds do.
  for (int i = 0; i < rows; ++i) {
    g.insertRow();
    const int r = g.rowCount() - 1;
    g.setCellText(r, 0, QStringLiteral("2013"));
    g.setCellText(r, 1, QString::number(i % 12 + 1).rightJustified(2, QLatin1Char('0')));
    g.setCellText(r, 2, QString::number(i % 28 + 1));
    g.setCellText(r, 3, QStringLiteral("记"));
    g.setCellText(r, 4, QString::number(i % 9999).rightJustified(4, QLatin1Char('0')));
    g.setCellText(r, 5, QStringLiteral("支付第%1笔办公用品费用").arg(i));
    g.setCellText(r, 6, QString::number(i * 1.25, 'f', 2));
    g.setCellText(r, 9, QString::number(i * 3.5, 'f', 2));
    g.setCellText(r, 8, QStringLiteral("借"));
    g.alignBlock(r, 0, r, 5, grid::AlignLeft);
    g.alignBlock(r, 6, r, 9, grid::AlignRight);
    g.alignBlock(r, 8, r, 8, grid::AlignCentre);
  }
  const double fill = Ms(t);
  // Processing events lets the view react to the grown model; this is timed separately as the
  // first layout.
  QCoreApplication::processEvents();
  const double layout = Ms(t);

  double paint = 0;
  // Eleven positions, at 0%, 10%, … 100% of the scroll range. repaint() paints synchronously, so
  // each paint falls inside the timing, and the total is divided by 11.
  for (int step = 0; step <= 10; ++step) {
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() * step / 10);
    view.viewport()->repaint();
  }
  paint = Ms(t) / 11;

  const QByteArray xml = workbook::SpreadsheetXml(g, QStringLiteral("Sheet1"));
  const double exportMs = Ms(t);

  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath(QStringLiteral("grid.pdf")));
  // print() returns the number of pages it wrote to the PDF.
  const int pages = grid::GridPrinter(g).print(printer);
  const double printMs = Ms(t);

  std::printf("rows %d\n", rows);
  std::printf("fill model        %9.1f ms\n", fill);
  std::printf("first layout      %9.1f ms\n", layout);
  std::printf("paint one screen  %9.1f ms\n", paint);
  std::printf("xml export        %9.1f ms (%lld bytes)\n", exportMs, (long long)xml.size());
  std::printf("print to pdf      %9.1f ms (%d pages)\n", printMs, pages);
  return 0;
}
