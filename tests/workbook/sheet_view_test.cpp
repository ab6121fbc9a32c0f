#include "workbook/sheet_view.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <variant>

#include "support/xlsx_dump.h"
#include "workbook/read_workbook.h"
#include "workbook/xlsx_writer.h"

namespace {

using workbook::SheetView;

workbook::Workbook TwoSheets() {
  workbook::Workbook book;
  workbook::Sheet& first = book.addSheet(QStringLiteral("收入"));
  workbook::Style amount;
  amount.numberFormat = QStringLiteral("#,##0.00_ ");
  first.setText(0, 1, QStringLiteral("10101"));
  first.setNumber(2, 1, 1234.5);
  first.setCellStyle(2, 1, book.addStyle(amount));
  first.setNumber(0, 2, 10102);
  book.addSheet(QStringLiteral("支出")).setText(3, 0, QStringLiteral("201"));
  return book;
}

TEST(SheetView, ReadsAndWritesCellsByColumnAndRowFromZero) {
  SheetView view;
  view.setWorkbook(TwoSheets());
  EXPECT_EQ(view.currentSheet(), 0);
  EXPECT_EQ(view.rowCount(), 3);
  EXPECT_EQ(view.readCell(0, 1, 0), QStringLiteral("10101"));
  EXPECT_EQ(view.readCell(0, 2, 0), QStringLiteral("10102"));     // a number in General
  EXPECT_EQ(view.readCell(2, 1, 0), QStringLiteral("1,234.50"));  // as shown, padding dropped
  EXPECT_EQ(view.readCell(3, 0, 1), QStringLiteral("201"));       // another sheet by index

  // Outside the sheet, or on a sheet that does not exist: the empty text.
  for (auto [column, row, sheet] :
       {std::tuple{-1, 0, 0}, {0, -1, 0}, {50, 1, 0}, {0, 5000, 0}, {0, 1, 2}, {0, 1, -1}})
    EXPECT_EQ(view.readCell(column, row, sheet), QString()) << column << "," << row << "," << sheet;

  view.writeNumber(1, 4, 2);
  view.writeValue(2, 4, QStringLiteral("单位：万元"));
  EXPECT_EQ(view.readCell(1, 4), QStringLiteral("2"));
  EXPECT_EQ(view.readCell(2, 4), QStringLiteral("单位：万元"));
  EXPECT_EQ(view.rowCount(), 5);

  // A column that cannot exist takes nothing and grows nothing.
  view.writeNumber(-1, 6, 9);
  view.writeValue(16384, 7, QStringLiteral("x"));
  view.writeNumber(0, -1, 9);
  EXPECT_EQ(view.rowCount(), 5);

  view.setCurrentSheet(1);
  EXPECT_EQ(view.currentSheet(), 1);
  view.writeNumber(0, 0, 7);
  EXPECT_EQ(view.readCell(0, 0, 1), QStringLiteral("7"));
  EXPECT_EQ(view.readCell(0, 0, 0), QString());
  view.setCurrentSheet(5);  // no such sheet: stays
  EXPECT_EQ(view.currentSheet(), 1);
}

TEST(SheetView, SavesThroughTheWriterAndKeepsItsWorkbookWhenALoadFails) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("月报.xlsx"));
  SheetView view;
  view.setWorkbook(TwoSheets());
  view.writeNumber(4, 1, 15);
  ASSERT_TRUE(view.save(path)) << view.lastError().toStdString();

  SheetView other;
  ASSERT_TRUE(other.load(path)) << other.lastError().toStdString();
  EXPECT_EQ(other.readCell(4, 1, 0), QStringLiteral("15"));
  EXPECT_EQ(other.readCell(2, 1, 0), QStringLiteral("1,234.50"));

  QFile junk(dir.filePath(QStringLiteral("坏.xls")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a workbook at all");
  junk.close();
  EXPECT_FALSE(other.load(junk.fileName()));
  EXPECT_FALSE(other.lastError().isEmpty());
  EXPECT_EQ(other.readCell(4, 1, 0), QStringLiteral("15"));

  EXPECT_FALSE(view.save(dir.filePath(QStringLiteral("无此目录/a.xlsx"))));
  EXPECT_FALSE(view.lastError().isEmpty());
}

// A long sheet with two title rows: A4 pages, fewer when printed smaller,
// every page written to the PDF.
TEST(SheetView, PrintsOverAsManyPagesAsThePageSetupNeeds) {
  workbook::Workbook book;
  workbook::Sheet& sheet = book.addSheet(QStringLiteral("Sheet1"));
  for (int row = 0; row < 120; ++row) {
    sheet.setText(0, row, QStringLiteral("第%1行").arg(row + 1));
    sheet.setRowHeight(row, 20);
  }
  sheet.setColumnWidth(0, 30);
  sheet.page.printTitleFirstRow = 0;
  sheet.page.printTitleLastRow = 1;
  sheet.page.footer = QStringLiteral("&C第 &P 页，共 &N 页");

  QTemporaryDir dir;
  SheetView view;
  view.setWorkbook(book);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath(QStringLiteral("sheet.pdf")));
  const int pages = view.pageCount(printer);
  // 120 rows of 20 pt in about 9.5 in of paper, less the repeated titles.
  EXPECT_GE(pages, 4);
  EXPECT_LE(pages, 5);
  ASSERT_TRUE(view.print(printer));
  QFile pdf(printer.outputFileName());
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  EXPECT_EQ(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), pages);

  book.sheet(0).page.scale = 50;
  view.setWorkbook(book);
  EXPECT_EQ(view.pageCount(printer), 2);
}

TEST(SheetView, DrawsCellsWhereTheirWidthsAndHeightsPutThem) {
  workbook::Workbook book;
  workbook::Sheet& sheet = book.addSheet(QStringLiteral("Sheet1"));
  workbook::Style red;
  red.fill = 0xff0000;
  sheet.setColumnWidth(0, 20);
  sheet.setRowHeight(0, 30);
  sheet.setCellStyle(1, 1, book.addStyle(red));
  SheetView view;
  view.resize(600, 400);
  view.setWorkbook(book);
  const QImage shot = view.grab().toImage();
  // B2 starts after the row-number band (40 px), column A (20 characters of
  // 7 px and 5 px padding) and below the letter band (20 px) and row 1 (40 px).
  EXPECT_EQ(shot.pixelColor(40 + 145 + 10, 20 + 40 + 5), QColor(Qt::red));
  EXPECT_NE(shot.pixelColor(40 + 145 - 10, 20 + 40 + 5), QColor(Qt::red));
}

// A user's Excel 97 template whose totals are formulas: the totals follow the
// written lines on screen (once the writes pause), and in the saved file.
TEST(SheetView, RecalculatesTheTotalsOfAnXlsTemplateItFills) {
  SheetView view;
  ASSERT_TRUE(
      view.load(QStringLiteral(ORVESSA_SOURCE_DIR "/tests/workbook/fixtures/report_totals.xls")))
      << view.lastError().toStdString();
  const workbook::Sheet& sheet = view.workbook().sheet(0);
  EXPECT_EQ(sheet.cell(2, 7)->formula, QStringLiteral("SUM(C3:C6)"));
  EXPECT_EQ(sheet.cell(2, 14)->number, 80);  // VLOOKUP, cached by the program that wrote the file

  const double amounts[] = {1500, 2500.5, 300.25, 99.1, 40};
  for (int r = 0; r < 5; ++r) view.writeNumber(2, r + 2, amounts[r]);
  EXPECT_EQ(sheet.cell(2, 7)->number, 0);  // not yet: the fill may go on writing
  QTRY_COMPARE_WITH_TIMEOUT(sheet.cell(2, 7)->number, 4399.85, 2000);

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("收入月报.xlsx"));
  ASSERT_TRUE(view.save(path)) << view.lastError().toStdString();
  const auto back = workbook::ReadWorkbook(path);
  ASSERT_TRUE(back.ok());
  // The values LibreOffice Calc computes for the filled workbook, on screen
  // and cached in the saved file.
  const std::tuple<int, int, int, std::variant<double, const char*, bool>> totals[] = {
      {0, 2, 7, 4399.85}, {0, 3, 7, 245.8},      {0, 2, 8, 4154.05},
      {0, 2, 9, 90.92},   {0, 2, 10, 399.35},    {0, 2, 11, "合计4399.85万元"},
      {0, 2, 12, true},   {0, 2, 13, 7719.5125}, {0, 2, 14, 80.0},
      {1, 1, 0, 4479.85},
  };
  for (const auto& [sheetIndex, column, row, expected] : totals) {
    SCOPED_TRACE(testing::Message() << sheetIndex << ":" << column << "," << row);
    const workbook::Cell* shown = view.workbook().sheet(sheetIndex).cell(column, row);
    const workbook::Cell* saved = back.workbook.sheet(sheetIndex).cell(column, row);
    ASSERT_TRUE(shown && shown->isFormula() && saved && saved->isFormula());
    if (auto* n = std::get_if<double>(&expected)) {
      EXPECT_NEAR(shown->number, *n, 1e-9);
      EXPECT_NEAR(saved->number, *n, 1e-9);
    } else if (auto* b = std::get_if<bool>(&expected)) {
      EXPECT_EQ(shown->type, workbook::ValueType::Boolean);
      EXPECT_EQ(shown->number != 0, *b);
      EXPECT_EQ(saved->valueText(), QStringLiteral("TRUE"));
    } else {
      EXPECT_EQ(shown->text, QString::fromUtf8(std::get<const char*>(expected)));
      EXPECT_EQ(saved->text, shown->text);
    }
  }
}

// Hidden sheets of a template, .xls (written by Calc) and .xlsx (written by
// openpyxl) alike: no tab in the view, the first shown sheet current when the
// file's own is hidden, and still hidden in the saved workbook.
TEST(SheetView, HidesTheTemplatesHiddenSheets) {
  QTemporaryDir dir;
  const QString xlsx = dir.filePath(QStringLiteral("hidden.xlsx"));
  QProcess python;
  python.start(
      QStringLiteral("/usr/bin/python3"),
      {QStringLiteral(ORVESSA_SOURCE_DIR "/tests/workbook/fixtures/make_hidden_sheets.py"), xlsx});
  ASSERT_TRUE(python.waitForFinished(60000) && python.exitCode() == 0)
      << python.readAllStandardError().toStdString();
  const QString xls =
      QStringLiteral(ORVESSA_SOURCE_DIR "/tests/workbook/fixtures/hidden_sheets.xls");
  for (const QString& file : {xls, xlsx}) {
    SCOPED_TRACE(file.toStdString());
    SheetView view;
    ASSERT_TRUE(view.load(file)) << view.lastError().toStdString();
    const workbook::Workbook& book = view.workbook();
    ASSERT_EQ(book.sheetCount(), 4);
    const bool hidden[] = {true, false, true, false};
    auto* tabs = view.findChild<QTabBar*>();
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->count(), 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(book.sheet(i).hidden, hidden[i]) << i;
      EXPECT_EQ(tabs->isTabVisible(i), !hidden[i]) << i;
    }
    EXPECT_EQ(view.currentSheet(), 1);
    EXPECT_EQ(view.readCell(0, 0), QStringLiteral("月报"));

    const QString saved = dir.filePath(QStringLiteral("saved.xlsx"));
    ASSERT_TRUE(view.save(saved)) << view.lastError().toStdString();
    const QJsonObject dump = testsupport::DumpXlsx(saved);
    ASSERT_FALSE(dump.contains("error")) << dump["error"].toString().toStdString();
    EXPECT_EQ(dump["active"].toInt(), 1);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(dump["sheets"][i]["state"].toString() != QStringLiteral("visible"), hidden[i]) << i;
  }

  // A file whose active sheet is hidden opens on the first shown one; one
  // whose sheets are all hidden shows them all.
  workbook::Workbook book;
  book.addSheet(QStringLiteral("甲")).hidden = true;
  book.addSheet(QStringLiteral("乙"));
  book.activeSheet = 0;
  SheetView view;
  view.setWorkbook(book);
  EXPECT_EQ(view.currentSheet(), 1);
  book.sheet(1).hidden = true;
  view.setWorkbook(book);
  auto* tabs = view.findChild<QTabBar*>();
  EXPECT_TRUE(tabs->isTabVisible(0) && tabs->isTabVisible(1));
}

}  // namespace
