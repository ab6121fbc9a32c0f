/*
 * Tests ExcelSession, which keeps a workbook made by add() or open() and applies each call to the
 * block last chosen with range() on the current sheet. Those calls are value(), numberFormat(),
 * border(), merge(), rowHeight() and the alignments, so each test calls range() before them.
 * readNumber decides whether typed text becomes a number and which number format it brings with
 * it. saveAs() and visible() write the file, and streamRows() hands over a block of rows that a
 * callback produces cell by cell. Results are checked on the in-memory workbook or on a JSON dump
 * of the saved xlsx.
 */
#include "workbook/excel_session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include "support/scripted_ui.h"
#include "support/xlsx_dump.h"

using workbook::ExcelSession;

using namespace Qt::Literals::StringLiterals;

namespace {

// One row of the readNumber table: the input, whether a number is expected, and if so its value
// and the format that comes with it. An empty format means none is expected.
struct ReadingCase {
  const char* text;
  bool number;
  double value;
  const char* format;
};

TEST(ExcelSessionValue, ReadsNumberLikeTextAsTheSpreadsheetDoesButKeepsCodes) {
  // Traced examples: "1,234.56" has groups of three and two decimals, so it reads as 1234.56 with
  // #,##0.00. ".5" keeps its one decimal as #,##0.0. An ungrouped "1234.50" gets 0.00, and "12.5%"
  // becomes 0.125 shown as 0.0%. A leading zero, a comma group not of three digits, or a sixteenth
  // significant digit keeps the text as text. "123456789012345" has fifteen digits and passes,
  // while "1234567890123456" has sixteen and does not.
  const ReadingCase cases[] = {
      {"1,234.56", true, 1234.56, "#,##0.00"},
      {"1,234,567.89", true, 1234567.89, "#,##0.00"},
      {"-1,234.50", true, -1234.5, "#,##0.00"},
      {"12,345", true, 12345, "#,##0"},
      // Written decimals stay shown; below a thousand as in a grouped column.
      {"500.00", true, 500, "#,##0.00"},
      {"-500.00", true, -500, "#,##0.00"},
      {"0.00", true, 0, "#,##0.00"},
      {"999.995", true, 999.995, "#,##0.000"},
      {"1234.50", true, 1234.5, "0.00"},
      {" 42 ", true, 42, ""},
      {"+5", true, 5, ""},
      {"0", true, 0, ""},
      {"0.50", true, 0.5, "#,##0.00"},
      {".5", true, 0.5, "#,##0.0"},
      {"12", true, 12, ""},
      {"12.5%", true, 0.125, "0.0%"},
      {"1E5", true, 100000, "0.00E+00"},
      {"123456789012345", true, 123456789012345.0, ""},
      // Codes and texts that only look like numbers stay as written.
      {"01", false, 0, ""},
      {"007", false, 0, ""},
      {"-01", false, 0, ""},
      {"00.5", false, 0, ""},
      {"0,123", false, 0, ""},
      {"12,34", false, 0, ""},
      {"1,2345", false, 0, ""},
      {"1,,234", false, 0, ""},
      {",123", false, 0, ""},
      {"1.2.3", false, 0, ""},
      {"1e", false, 0, ""},
      {"-", false, 0, ""},
      {".", false, 0, ""},
      {"", false, 0, ""},
      {"2014年", false, 0, ""},
      {"2014.5：0003#", false, 0, ""},
      {"1234567890123456", false, 0, ""},  // more digits than a spreadsheet keeps
      {"6222021234567890123", false, 0, ""},
      {"0.1234567890123456", false, 0, ""},
  };
  for (const auto& c : cases) {
    // All cases share one test, so the trace names the input that failed.
    SCOPED_TRACE(c.text);
    const auto reading = ExcelSession::readNumber(QString::fromUtf8(c.text));
    // ASSERT returns from the whole test on a mismatch, so the dereferences below never run on an
    // empty optional.
    ASSERT_EQ(reading.has_value(), c.number);
    if (!reading) continue;
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so values such as 999.995 compare
    // equal despite binary rounding.
    EXPECT_DOUBLE_EQ(reading->number, c.value);
    EXPECT_EQ(reading->format, QString::fromUtf8(c.format));
  }
}

// One typed amount is written three ways. A1 is plain and gets #,##0.00 from the text. B1 sits in
// a column styled #,##0.00_ and keeps that format. C1 is set to text format @ first and keeps a
// 21-digit code exactly as typed.
TEST(ExcelSessionValue, FormatsOnlyGeneralCellsAndLeavesTextFormattedCellsAlone) {
  ExcelSession excel;
  excel.add();
  workbook::Workbook& book = *excel.workbook();
  workbook::Style amount;
  amount.numberFormat = QStringLiteral("#,##0.00_ ");
  // The style is set on column B, not on a cell, so the check on B1 shows that value() respects a
  // format the cell takes from its column.
  book.sheet(0).columns()[1].style = book.addStyle(amount);

  ASSERT_TRUE(excel.range(QStringLiteral("A1"), QStringLiteral("A1")));
  excel.value(QStringLiteral("1,234.50"));
  ASSERT_TRUE(excel.range(QStringLiteral("B1"), QStringLiteral("B1")));
  excel.value(QStringLiteral("1,234.50"));
  ASSERT_TRUE(excel.range(QStringLiteral("C1"), QStringLiteral("C1")));
  // @ is the text number format. Set before value(), it is expected to leave the typed digits
  // untouched.
  excel.numberFormat(QStringLiteral("@"));
  excel.value(QStringLiteral("622202000012345678901"));

  const workbook::Sheet& sheet = book.sheet(0);
  // cell() takes column then row, both from zero: (0,0) is A1 and (2,0) is C1.
  EXPECT_EQ(sheet.cell(0, 0)->type, workbook::ValueType::Number);
  EXPECT_EQ(book.style(sheet.cell(0, 0)->style).numberFormat, QStringLiteral("#,##0.00"));
  EXPECT_EQ(book.style(sheet.cell(1, 0)->style).numberFormat, QStringLiteral("#,##0.00_ "));
  EXPECT_EQ(sheet.cell(2, 0)->type, workbook::ValueType::Text);
  EXPECT_EQ(sheet.cell(2, 0)->text, QStringLiteral("622202000012345678901"));

  // An empty text clears the value and keeps the look.
  excel.range(QStringLiteral("B1"), QStringLiteral("B1"));
  // A null QString counts as the empty text here.
  excel.value(QString());
  EXPECT_TRUE(sheet.cell(1, 0)->isEmpty());
  EXPECT_EQ(book.style(sheet.cell(1, 0)->style).numberFormat, QStringLiteral("#,##0.00_ "));
}

TEST(ExcelSessionOperations, RangeOperationsReachEveryCellAndMergedValuesTheFirst) {
  ExcelSession excel;
  excel.add();
  // Sheets are numbered from 1 here, so with one sheet index 2 fails and 1 succeeds.
  EXPECT_FALSE(excel.setCurrentSheet(2));
  EXPECT_TRUE(excel.setCurrentSheet(1));
  // range() refuses a row 0 and a second corner that is not a cell name.
  EXPECT_FALSE(excel.range(QStringLiteral("A0"), QStringLiteral("B2")));
  EXPECT_FALSE(excel.range(QStringLiteral("A1"), QStringLiteral("科目")));

  ASSERT_TRUE(excel.range(QStringLiteral("B2"), QStringLiteral("A1")));  // either corner first
  // The border, height and alignment apply to all four cells of A1:B2 once the corners are put in
  // order. The colour is given with red in the low byte.
  excel.border(workbook::excel::Continuous, workbook::excel::Thin, 0x0000ff);
  excel.rowHeight(20);
  excel.verticalAlignment(workbook::excel::Centre);

  // H31:I31 is columns 7 and 8 at row 30 from zero, as the merge check below expects.
  ASSERT_TRUE(excel.range(QStringLiteral("H31"), QStringLiteral("I31")));
  excel.horizontalAlignment(workbook::excel::Right);
  // The alignment is set before merging, and the value after, so it lands in the first cell H31
  // alone.
  excel.merge();
  excel.value(QStringLiteral("签名"));

  const workbook::Workbook& book = *excel.workbook();
  const workbook::Sheet& sheet = book.sheet(0);
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 2; ++column) {
      const workbook::Style& s = book.style(sheet.cellStyle(column, row));
      for (const auto* edge : {&s.left, &s.right, &s.top, &s.bottom}) {
        EXPECT_EQ(edge->line, workbook::LineStyle::Thin);
        EXPECT_EQ(edge->colour, 0xff0000u);  // a Windows red becomes 0xRRGGBB red
      }
      EXPECT_EQ(s.vertical, workbook::VAlign::Centre);
    }
  EXPECT_DOUBLE_EQ(sheet.rowHeight(0), 20);
  EXPECT_DOUBLE_EQ(sheet.rowHeight(1), 20);
  ASSERT_EQ(sheet.merges().size(), 1u);
  // The Range fields compare as first column, first row, last column, last row.
  EXPECT_EQ(sheet.merges()[0], (workbook::Range{7, 30, 8, 30}));
  EXPECT_EQ(sheet.cell(7, 30)->text, QStringLiteral("签名"));
  // A cell covered by a merge may be missing or present but empty; either passes.
  EXPECT_TRUE(!sheet.cell(8, 30) || sheet.cell(8, 30)->isEmpty());
  // I31 still carries the right alignment given to the whole selection before the merge.
  EXPECT_EQ(book.style(sheet.cellStyle(8, 30)).horizontal, workbook::HAlign::Right);
}

TEST(ExcelSessionFiles, VisibleSavesWhereOpenedAndShowsTheFile) {
  QTemporaryDir dir;
  testsupport::ScriptedUi ui;
  const QString path = dir.filePath(QStringLiteral("月报.xlsx"));
  {
    ExcelSession excel;
    excel.add();
    // visible(true) saves, and a session made with add() has no path yet, so it fails.
    EXPECT_FALSE(excel.visible(true));  // nowhere to save yet
    excel.range(QStringLiteral("A1"), QStringLiteral("A1"));
    // "01" has a leading zero, so it stays text and comes back with type s in the dump.
    excel.value(QStringLiteral("01"));
    excel.range(QStringLiteral("B1"), QStringLiteral("B1"));
    excel.value(QStringLiteral("1,234.50"));
    ASSERT_TRUE(excel.saveAs(path)) << excel.lastError().toStdString();
  }
  ExcelSession excel(&ui);
  ASSERT_TRUE(excel.open(path)) << excel.lastError().toStdString();
  excel.range(QStringLiteral("C1"), QStringLiteral("C1"));
  excel.value(QStringLiteral("本月合计"));
  // After open(), visible(true) saves back to the opened path and asks the ui to open that file,
  // which ScriptedUi records in openedDocuments.
  ASSERT_TRUE(excel.visible(true));
  EXPECT_EQ(ui.openedDocuments, QStringList{path});

  // DumpXlsx reads the saved file on its own. Per cell, v is the value, t the stored type and fmt
  // the number format.
  const QJsonObject cells = testsupport::DumpXlsx(path)[u"sheets"_s][0][u"cells"_s].toObject();
  EXPECT_EQ(cells[u"A1"_s][u"v"_s].toString(), QStringLiteral("01"));
  EXPECT_EQ(cells[u"A1"_s][u"t"_s].toString(), QStringLiteral("s"));
  EXPECT_DOUBLE_EQ(cells[u"B1"_s][u"v"_s].toDouble(), 1234.5);
  EXPECT_EQ(cells[u"B1"_s][u"fmt"_s].toString(), QStringLiteral("#,##0.00"));
  EXPECT_EQ(cells[u"C1"_s][u"v"_s].toString(), QStringLiteral("本月合计"));

  // A save into a missing directory and an open of a missing file both fail, and each leaves a
  // message in lastError().
  EXPECT_FALSE(excel.saveAs(dir.filePath(QStringLiteral("无此目录/a.xlsx"))));
  EXPECT_FALSE(excel.lastError().isEmpty());
  ExcelSession missing;
  EXPECT_FALSE(missing.open(dir.filePath(QStringLiteral("无此文件.xlsx"))));
  EXPECT_FALSE(missing.lastError().isEmpty());
}

// Streamed rows land in the file between the sheet's own rows above and
// below, read and styled as value() and the style operations would; where the
// sheet already holds cells among them they are written into the workbook.
TEST(ExcelSessionFiles, StreamedRowsLandAmongTheSheetsOwnRows) {
  // The test runs twice. The second pass styles C4, which falls inside the streamed rows A3:C6, so
  // the block overlaps a cell the template already holds.
  for (const bool occupied : {false, true}) {
    QTemporaryDir dir;
    const QString templatePath = dir.filePath(QStringLiteral("模板.xlsx"));
    {
      ExcelSession author;
      author.add();
      author.range(QStringLiteral("A1"), QStringLiteral("C1"));
      author.merge();
      author.value(QStringLiteral("标题"));
      author.range(QStringLiteral("A9"), QStringLiteral("A9"));
      author.value(QStringLiteral("末行"));
      if (occupied) {
        author.range(QStringLiteral("C4"), QStringLiteral("C4"));
        author.horizontalAlignment(workbook::excel::Right);
      }
      ASSERT_TRUE(author.saveAs(templatePath)) << author.lastError().toStdString();
    }
    ExcelSession excel;
    ASSERT_TRUE(excel.open(templatePath));
    // The stream starts at the selected cell, so stream row 0 lands in sheet row 3 and four rows
    // fill A3:C6.
    excel.range(QStringLiteral("A3"), QStringLiteral("A3"));
    int written = 0;
    ExcelSession::RowStream stream;
    stream.rows = 4;
    stream.columns = 3;
    stream.height = 20;
    // Column C is all digits; the checks read it back with toString(), so digitsAsText is expected
    // to keep it as text.
    stream.digitsAsText = true;
    // Called with the stream's row and column from zero. The last row's column A gives the empty
    // text, which is expected to leave A6 empty. The other A texts hold & and < and must come back
    // unchanged from the XML.
    stream.text = [](int row, int column) {
      const QString texts[] = {QStringLiteral("摘要%1 & <b>").arg(row), QStringLiteral("1,234.50"),
                               QStringLiteral("5010101001")};
      return row == 3 && column == 0 ? QString() : texts[column];
    };
    // Applied to each streamed cell's style: vertical centre and four thin borders in colour 0.
    stream.look = [](workbook::Style& style) {
      style.vertical = workbook::VAlign::Centre;
      style.left = style.right = style.top = style.bottom = {workbook::LineStyle::Thin, 0};
    };
    int reports = 0;
    // Receives the index of the last row done, so written ends at 4 once all four rows are
    // reported. reports counts every call.
    stream.written = [&](int row) {
      written = row + 1;
      ++reports;
    };
    excel.streamRows(std::move(stream));
    const QString path = dir.filePath(QStringLiteral("导出.xlsx"));
    ASSERT_TRUE(excel.saveAs(path)) << excel.lastError().toStdString();
    EXPECT_EQ(written, 4);
    // Streamed, the progress is told again while the file is packed.
    if (!occupied) EXPECT_GT(reports, 4);

    const QJsonObject sheet = testsupport::DumpXlsx(path)[u"sheets"_s][0].toObject();
    const QJsonObject cells = sheet[u"cells"_s].toObject();
    const std::string label = occupied ? "occupied" : "free";
    EXPECT_EQ(cells[u"A1"_s][u"v"_s].toString(), QStringLiteral("标题")) << label;
    EXPECT_EQ(sheet[u"merges"_s].toArray().size(), 1) << label;
    EXPECT_EQ(cells[u"A9"_s][u"v"_s].toString(), QStringLiteral("末行")) << label;
    // Sheet rows 3 to 6 hold stream rows 0 to 3. Column A's text is numbered row - 3, and A6 is
    // expected empty.
    for (int row = 3; row <= 6; ++row) {
      const QString r = QString::number(row);
      EXPECT_EQ(cells[u"A"_s + r][u"v"_s].toString(),
                row == 6 ? QString() : QStringLiteral("摘要%1 & <b>").arg(row - 3))
          << label << row;
      EXPECT_DOUBLE_EQ(cells[u"B"_s + r][u"v"_s].toDouble(), 1234.5) << label << row;
      EXPECT_EQ(cells[u"B"_s + r][u"fmt"_s].toString(), QStringLiteral("#,##0.00")) << label;
      EXPECT_EQ(cells[u"C"_s + r][u"v"_s].toString(), QStringLiteral("5010101001")) << label;
      EXPECT_EQ(cells[u"A"_s + r][u"vert"_s].toString(), QStringLiteral("center")) << label;
      EXPECT_EQ(cells[u"A"_s + r][u"border"_s].toArray().size(), 4) << label;
      // The dump's heights are keyed by the same one-based row text as the cell names.
      EXPECT_DOUBLE_EQ(sheet[u"heights"_s][r].toDouble(), 20) << label << row;
    }
    // The look sets only vertical alignment and borders, so C4's own right alignment is expected
    // to survive the stream.
    if (occupied) EXPECT_EQ(cells[u"C4"_s][u"h"_s].toString(), QStringLiteral("right"));
  }
}

}  // namespace
