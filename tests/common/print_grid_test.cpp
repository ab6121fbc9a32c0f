/*
 * Tests that PrintGrid prints to the printer chosen in its print dialog and returns a page count,
 * or 0 when the dialog is cancelled.
 */
#include "common/print_grid.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>

#include "support/scripted_ui.h"

namespace common {
namespace {

// 200 rows with a print title give enough output for at least two pages.
grid::GridModel Grid() {
  grid::GridModel g;
  g.setColumnCount(3);
  g.setRowCount(200);
  g.setPrintTitle(QStringLiteral("工作日志"), QStringLiteral("宋体"), 12, 1);
  return g;
}

TEST(PrintGrid, PrintsWhatTheDialogChoseAndNothingWhenCancelled) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath("log.pdf");
  testsupport::ScriptedUi ui;
  // The modal hook points the dialog's printer at a PDF file and accepts, so the printed pages can
  // be checked on disk.
  ui.onModal([&](QDialog& dialog) {
    QPrinter* printer = static_cast<QPrintDialog&>(dialog).printer();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    return int(QDialog::Accepted);
  });
  EXPECT_GE(PrintGrid(ui, Grid()), 2);
  EXPECT_GT(QFileInfo(pdf).size(), 0);

  EXPECT_EQ(PrintGrid(ui, Grid()), 0);  // the dialog is cancelled
}

}  // namespace
}  // namespace common
