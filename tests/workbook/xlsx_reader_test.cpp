/*
 * Tests for the .xlsx reader. They cover packages built by hand the way another program might
 * write them, a round trip through our writer, a file made by openpyxl, files whose name and
 * content disagree, out-of-range numbers, damaged packages and a sheet too wide to store. Package
 * zips (part name, content) pairs into bytes with libzip, which ReadWorkbookBytes then reads. The
 * k constants are the parts of one small workbook: ForeignPackage joins them all, and other tests
 * reuse them with some parts replaced or left out.
 */
#include "workbook/xlsx_reader.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "printers.h"
#include "workbook/cell_text.h"
#include "support/test_data.h"
#include "workbook/excel_tables.h"
#include "workbook/read_workbook.h"
#include "workbook/xlsx_writer.h"

namespace workbook {
namespace {

// A zip package from (part name, content) pairs, as another program would write it.
QByteArray Package(const std::vector<std::pair<const char*, QByteArray>>& parts) {
  // The temporary directory lives only for this call; the archive is read back into memory before
  // it is removed on return.
  QTemporaryDir dir;
  const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("p.zip")));
  int error = 0;
  // With a free flag of 0, libzip does not take over the buffer and reads it only at zip_close, so
  // each content must outlive that call; the parts vector keeps them alive.
  zip_t* z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const auto& [name, content] : parts) {
    zip_source_t* s = zip_source_buffer(z, content.constData(), zip_uint64_t(content.size()), 0);
    // On success the archive takes ownership of the source.
    zip_file_add(z, name, s, ZIP_FL_ENC_UTF_8);
  }
  // Nothing is written to disk until zip_close, so the file can only be read after this call.
  zip_close(z);
  QFile f(QFile::decodeName(path));
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// The package root relationship names xl/workbook.xml as the main document.
const QByteArray kRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
// The workbook relationships point to one sheet, the shared strings and the styles.
const QByteArray kBookRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)";
// Uses an x: prefix on the main namespace, so the reader must match elements by namespace, not by
// prefix. The print titles name covers columns A:B and rows 3:4, which the test expects as columns
// 0 to 1 and rows 2 to 3.
const QByteArray kBook =
    R"(<?xml version="1.0"?><x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<x:sheets><x:sheet name="账表" sheetId="1" r:id="rId1"/></x:sheets>
<x:definedNames><x:definedName name="_xlnm.Print_Titles" localSheetId="0">'账表'!$A:$B,'账表'!$3:$4</x:definedName></x:definedNames></x:workbook>)";
// The second item has two rich runs, the second one bold, plus a phonetic run; the test expects
// the runs joined and the phonetic text dropped.
const QByteArray kStrings =
    R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<si><t>科目</t></si><si><r><t>借</t></r><r><rPr><b/></rPr><t>方</t></r><rPh><t>ジ</t></rPh></si></sst>)";
// Font 1, fill 2, border 1 and custom format 164 are combined in xf 1 with centred, wrapped
// alignment; xf 2 uses built-in format 10, which the test expects to read as 0.00%.
const QByteArray kStyles =
    R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts><numFmt numFmtId="164" formatCode="#,##0.00_ "/></numFmts>
<fonts><font><sz val="12"/><name val="宋体"/></font><font><b/><u/><sz val="20"/><color indexed="10"/><name val="华文中宋"/></font></fonts>
<fills><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>
<fill><patternFill patternType="solid"><fgColor rgb="FFECFFEC"/></patternFill></fill></fills>
<borders><border/><border><left style="thin"><color auto="1"/></left><bottom style="medium"><color rgb="FF0000FF"/></bottom></border></borders>
<cellXfs><xf fontId="0" fillId="0" borderId="0" numFmtId="0"/>
<xf fontId="1" fillId="2" borderId="1" numFmtId="164"><alignment horizontal="center" vertical="center" wrapText="1"/></xf>
<xf fontId="0" fillId="0" borderId="0" numFmtId="10"/></cellXfs></styleSheet>)";
// Columns A and B have a custom width and style 1, C is hidden, and row 1 has a custom height. The
// rows hold one cell of each type and a shared formula over A3:A5; row 5 is hidden and the empty
// row 9 carries style 1. Then come one merge and the print settings.
const QByteArray kSheet =
    R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<sheetFormatPr defaultRowHeight="14.25" baseColWidth="8"/>
<cols><col min="1" max="2" width="4.7109375" customWidth="1" style="1"/><col min="3" max="3" width="9" hidden="1"/></cols>
<sheetData>
<row r="1" ht="33.75" customHeight="1"><c r="A1" t="s" s="1"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="inlineStr"><is><t>内联</t></is></c></row>
<row r="2"><c r="A2"><v>1234.5</v></c><c r="B2" t="b"><v>1</v></c><c r="C2" t="e"><v>#DIV/0!</v></c><c r="D2" s="2"><v>0.25</v></c></row>
<row r="3"><c r="A3"><f t="shared" ref="A3:A5" si="0">A2*2+$A$2+"A1"</f><v>3703.5</v></c><c r="B3" t="str"><f>"x"&amp;B1</f><v>x借方</v></c></row>
<row r="4"><c r="A4"><f t="shared" si="0"/><v>1</v></c></row>
<row r="5" hidden="1"><c r="A5"><f t="shared" si="0"/><v>2</v></c></row>
<row r="9" s="1" customFormat="1"/>
</sheetData>
<mergeCells count="1"><mergeCell ref="A1:B1"/></mergeCells>
<printOptions horizontalCentered="1"/>
<pageMargins left="0.25" right="0.18" top="0.65" bottom="0.88" header="0.5" footer="0.4"/>
<pageSetup paperSize="9" scale="95" orientation="landscape"/>
<headerFooter><oddFooter>&amp;C第 &amp;P 页，共 &amp;N 页</oddFooter></headerFooter>
</worksheet>)";

QByteArray ForeignPackage() {
  return Package({{"_rels/.rels", kRels},
                  {"xl/workbook.xml", kBook},
                  {"xl/_rels/workbook.xml.rels", kBookRels},
                  {"xl/sharedStrings.xml", kStrings},
                  {"xl/styles.xml", kStyles},
                  {"xl/worksheets/sheet1.xml", kSheet}});
}

TEST(XlsxReaderTest, ReadsAPackageWrittenByAnotherProgram) {
  const ReadResult r = ReadWorkbookBytes(ForeignPackage());
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  const Workbook& book = r.workbook;
  ASSERT_EQ(book.sheetCount(), 1);
  const Sheet& s = book.sheet(0);
  EXPECT_EQ(s.name(), QStringLiteral("账表"));

  // One expected cell; text, number and formula hold their defaults where a cell has none.
  struct Expect {
    int column, row;
    ValueType type;
    QString text;
    double number;
    QString formula;
  };
  // A4 and A5 only reference the shared formula by si="0"; the reader must rebuild their text from
  // A3's, shifted by the row offset.
  const Expect cells[] = {
      {0, 0, ValueType::Text, QStringLiteral("科目"), 0, {}},
      {1, 0, ValueType::Text, QStringLiteral("借方"), 0, {}},  // rich runs joined, phonetic dropped
      {2, 0, ValueType::Text, QStringLiteral("内联"), 0, {}},
      {0, 1, ValueType::Number, {}, 1234.5, {}},
      {1, 1, ValueType::Boolean, {}, 1, {}},
      {2, 1, ValueType::Error, QStringLiteral("#DIV/0!"), 0, {}},
      {0, 2, ValueType::Number, {}, 3703.5, QStringLiteral("A2*2+$A$2+\"A1\"")},
      {1, 2, ValueType::Text, QStringLiteral("x借方"), 0, QStringLiteral("\"x\"&B1")},
      // Shared formulas move their relative references, not the fixed ones or texts.
      {0, 3, ValueType::Number, {}, 1, QStringLiteral("A3*2+$A$2+\"A1\"")},
      {0, 4, ValueType::Number, {}, 2, QStringLiteral("A4*2+$A$2+\"A1\"")},
  };
  for (const Expect& e : cells) {
    const Cell* c = s.cell(e.column, e.row);
    ASSERT_TRUE(c) << CellName(e.column, e.row).toStdString();
    EXPECT_EQ(c->type, e.type) << CellName(e.column, e.row).toStdString();
    EXPECT_EQ(c->text, e.text) << CellName(e.column, e.row).toStdString();
    EXPECT_DOUBLE_EQ(c->number, e.number) << CellName(e.column, e.row).toStdString();
    EXPECT_EQ(c->formula, e.formula) << CellName(e.column, e.row).toStdString();
  }

  // A1 carries s="1", the xf that combines every non-default part of the style sheet.
  const Style& title = book.style(s.cellStyle(0, 0));
  EXPECT_EQ(title.font.name, QStringLiteral("华文中宋"));
  EXPECT_EQ(title.font.size, 20);
  EXPECT_TRUE(title.font.bold);
  EXPECT_EQ(title.font.underline, Underline::Single);
  EXPECT_EQ(title.font.colour, 0xFF0000u);  // palette entry 10
  EXPECT_EQ(title.fill, 0xECFFECu);
  EXPECT_EQ(title.left.line, LineStyle::Thin);
  EXPECT_EQ(title.bottom, (Border{LineStyle::Medium, 0x0000FF}));
  EXPECT_EQ(title.right.line, LineStyle::None);
  EXPECT_EQ(title.numberFormat, QStringLiteral("#,##0.00_ "));
  EXPECT_EQ(title.horizontal, HAlign::Centre);
  EXPECT_EQ(title.vertical, VAlign::Centre);
  EXPECT_TRUE(title.wrap);
  // D2 uses xf 2, whose built-in format id 10 has no numFmt entry in the file.
  EXPECT_EQ(book.style(s.cellStyle(3, 1)).numberFormat, QStringLiteral("0.00%"));
  EXPECT_EQ(book.defaultStyle().font.name, QStringLiteral("宋体"));
  // B1 has no s attribute, so it takes style index 0.
  EXPECT_EQ(s.cellStyle(1, 0), 0);
  // Column and row formats reach cells never written.
  EXPECT_EQ(s.cellStyle(1, 7), s.cellStyle(0, 0));
  EXPECT_EQ(s.cellStyle(5, 8), s.cellStyle(0, 0));

  EXPECT_EQ(s.merges(), (std::vector<Range>{{0, 0, 1, 0}}));
  // The stored 4.7109375 reads back as 4.00 characters. F has no col entry, so it takes the
  // default that baseColWidth="8" gives, expected as 8.43.
  EXPECT_DOUBLE_EQ(s.columnWidth(0), 4.00);
  EXPECT_DOUBLE_EQ(s.columnWidth(5), 8.43);
  EXPECT_TRUE(s.columns().at(2).hidden);
  EXPECT_DOUBLE_EQ(s.rowHeight(0), 33.75);
  // Row 2 has no ht attribute, so it takes defaultRowHeight 14.25.
  EXPECT_DOUBLE_EQ(s.rowHeight(1), 14.25);
  EXPECT_TRUE(s.rows().at(4).hidden);

  // Fields not set here keep PageSetup's defaults, so the comparison also checks that the reader
  // changes nothing else.
  PageSetup page;
  page.orientation = Orientation::Landscape;
  page.scale = 95;
  page.leftMargin = 0.25;
  page.rightMargin = 0.18;
  page.topMargin = 0.65;
  page.bottomMargin = 0.88;
  page.headerMargin = 0.5;
  page.footerMargin = 0.4;
  page.footer = QStringLiteral("&C第 &P 页，共 &N 页");
  page.printTitleFirstRow = 2;
  page.printTitleLastRow = 3;
  page.printTitleFirstColumn = 0;
  page.printTitleLastColumn = 1;
  page.centreHorizontally = true;
  EXPECT_EQ(s.page, page);
}

TEST(XlsxReaderTest, OurWriterRoundTrips) {
  Workbook book;
  Sheet& s = book.addSheet(QStringLiteral("Sheet1"));
  Style boxed;
  // Black (0) and AutoColour are both used below, so the round trip must keep them apart.
  boxed.font = Font{QStringLiteral("华文中宋"), 18, true, true, Underline::Double, true, 0x123456};
  boxed.horizontal = HAlign::Right;
  boxed.vertical = VAlign::Top;
  boxed.left = {LineStyle::Thin, 0};
  boxed.right = {LineStyle::Dashed, 0x00FF00};
  boxed.top = {LineStyle::Hair, AutoColour};
  boxed.bottom = {LineStyle::Double, 0};
  boxed.numberFormat = QStringLiteral("#,##0.00_ ");
  boxed.fill = 0xABCDEF;
  const int boxedIndex = book.addStyle(boxed);
  s.setText(0, 0, QStringLiteral("标题"));
  s.setCellStyle(0, 0, boxedIndex);
  s.setCellStyle(2, 0, boxedIndex);
  // The merge spans columns 0 to 2 and rows 0 to 1, that is A1:C2.
  s.merge({0, 0, 2, 1});
  s.setNumber(1, 3, -0.1);
  s.setBoolean(2, 3, false);
  Cell cached;
  cached.type = ValueType::Text;
  cached.text = QStringLiteral("ok");
  // The formula's cached result is text, and it must come back as text, not as a number.
  s.setFormula(3, 3, QStringLiteral("IF(B4<0,\"ok\",\"no\")"), cached);
  // The text "01" must stay text and not be read back as the number 1.
  s.setText(4, 3, QStringLiteral("01"));
  s.setColumnWidth(4, 20.0);
  s.defaultColumnWidth = 9.0;
  // Column F carries the style, so cells never written in that column, such as F11 below, resolve
  // to it.
  s.columns()[5].style = boxedIndex;
  s.setRowHeight(3, 20.1);
  s.page.footer = QStringLiteral("第 &P 页");
  s.page.printTitleFirstRow = 0;
  s.page.printTitleLastRow = 1;
  s.page.paperSize = 8;
  s.showGridLines = false;
  book.addSheet(QStringLiteral("Sheet2"));
  book.activeSheet = 1;

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("round.xlsx"));
  QString error;
  ASSERT_TRUE(WriteXlsx(book, file, &error)) << error.toStdString();
  const ReadResult r = ReadWorkbook(file);
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  const Workbook& back = r.workbook;
  ASSERT_EQ(back.sheetCount(), 2);
  EXPECT_EQ(back.activeSheet, 1);
  const Sheet& t = back.sheet(0);
  for (auto [column, row] : {std::pair{0, 0}, {2, 0}})
    EXPECT_EQ(back.style(t.cellStyle(column, row)), boxed) << column;
  EXPECT_EQ(back.style(t.cellStyle(5, 10)), boxed) << "column style";
  EXPECT_EQ(t.cell(0, 0)->text, QStringLiteral("标题"));
  EXPECT_EQ(t.merges(), s.merges());
  EXPECT_DOUBLE_EQ(t.cell(1, 3)->number, -0.1);
  EXPECT_EQ(t.cell(2, 3)->type, ValueType::Boolean);
  EXPECT_EQ(t.cell(3, 3)->formula, s.cell(3, 3)->formula);
  EXPECT_EQ(t.cell(3, 3)->text, QStringLiteral("ok"));
  EXPECT_EQ(t.cell(4, 3)->type, ValueType::Text);
  EXPECT_EQ(t.cell(4, 3)->text, QStringLiteral("01"));
  EXPECT_DOUBLE_EQ(t.columnWidth(4), 20.0);
  // Columns 0, 3, 6 and 200 have no width of their own, so each must fall back to the sheet
  // default of 9.
  for (int column : {0, 3, 6, 200})  // before, between and after the columns set
    EXPECT_DOUBLE_EQ(t.columnWidth(column), 9.0) << column;
  EXPECT_DOUBLE_EQ(t.rowHeight(3), 20.1);
  // Row 8 was never sized, so it takes the sheet's default height.
  EXPECT_DOUBLE_EQ(t.rowHeight(7), s.defaultRowHeight);
  EXPECT_FALSE(t.showGridLines);
  EXPECT_EQ(t.page, s.page);
}

// A workbook written by openpyxl, another program's idea of the format.
TEST(XlsxReaderTest, ReadsWhatOpenpyxlWrites) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("openpyxl.xlsx"));
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(ORVESSA_SOURCE_DIR "/tests/workbook/make_xlsx.py"), file});
  // The script writes the file; a timeout or non-zero exit fails here with the script's stderr.
  ASSERT_TRUE(python.waitForFinished(60000) && python.exitCode() == 0)
      << python.readAllStandardError().toStdString();
  const ReadResult r = ReadWorkbook(file);
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  const Workbook& book = r.workbook;
  ASSERT_EQ(book.sheetCount(), 2);
  const Sheet& s = book.sheet(0);
  EXPECT_EQ(s.name(), QStringLiteral("总账"));
  EXPECT_EQ(book.sheet(1).cell(1, 1)->text, QStringLiteral("第二页"));

  EXPECT_EQ(s.cell(0, 0)->text, QStringLiteral("明  细  帐"));
  const Style& title = book.style(s.cellStyle(0, 0));
  EXPECT_EQ(title.font.name, QStringLiteral("华文中宋"));
  EXPECT_EQ(title.font.size, 20);
  EXPECT_TRUE(title.font.bold);
  EXPECT_EQ(title.horizontal, HAlign::Centre);
  EXPECT_EQ(title.vertical, VAlign::Centre);
  EXPECT_EQ(s.merges(), (std::vector<Range>{{0, 0, 8, 0}}));
  EXPECT_EQ(s.rowHeight(0), 28.5);

  EXPECT_EQ(s.cell(5, 5)->number, 1234.5);
  const Style& amount = book.style(s.cellStyle(5, 5));
  EXPECT_EQ(amount.numberFormat, QStringLiteral("#,##0.00_ "));
  EXPECT_EQ(amount.bottom, (Border{LineStyle::Thin, 0}));
  EXPECT_EQ(amount.fill, 0xECFFECu);
  EXPECT_EQ(amount.font.colour, 0xFF0000u);
  EXPECT_TRUE(amount.font.italic);
  EXPECT_EQ(s.cell(4, 5)->type, ValueType::Text);
  EXPECT_EQ(s.cell(4, 5)->text, QStringLiteral("01"));
  EXPECT_EQ(s.cell(6, 5)->formula, QStringLiteral("F6*2"));
  EXPECT_EQ(s.cell(7, 5)->type, ValueType::Boolean);

  // Compared through CharactersFromStoredWidth, so the expected value goes through the same
  // conversion the reader uses.
  EXPECT_EQ(s.columnWidth(4), CharactersFromStoredWidth(40.0));
  EXPECT_TRUE(s.columns().at(9).hidden);
  EXPECT_EQ(s.page.printTitleFirstRow, 0);
  EXPECT_EQ(s.page.printTitleLastRow, 4);
  EXPECT_EQ(s.page.footer, QStringLiteral("&C第 &P 页，共 &N 页"));
  EXPECT_EQ(s.page.orientation, Orientation::Landscape);
  EXPECT_EQ(s.page.scale, 80);
  EXPECT_EQ(s.page.leftMargin, 0.45);
  EXPECT_TRUE(s.page.centreHorizontally);
}

// The reader goes by what a file holds: an .xlsx saved under a .xls name, an
// .xls under an .xlsx name.
TEST(XlsxReaderTest, ChoosesTheReaderByContentNotName) {
  QTemporaryDir dir;
  Workbook book;
  book.addSheet(QStringLiteral("Sheet1")).setText(0, 0, QStringLiteral("内容"));
  const QString xlsxNamedXls = dir.filePath(QStringLiteral("report.xls"));
  // An .xlsx package saved under a .xls name must still be read as .xlsx.
  ASSERT_TRUE(WriteXlsx(book, xlsxNamedXls));
  ReadResult r = ReadWorkbook(xlsxNamedXls);
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  EXPECT_EQ(r.workbook.sheet(0).cell(0, 0)->text, QStringLiteral("内容"));

  // A file that does not exist gives an error whose text names the file.
  r = ReadWorkbook(dir.filePath(QStringLiteral("missing.xls")));
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.error.contains(QStringLiteral("missing.xls"))) << r.error.toStdString();

  // Only the final case needs the corpus, so the checks above still run without it.
  SKIP_WITHOUT_TEST_DATA("xls-corpus/report-zh.xls");
  const QString xlsNamedXlsx = dir.filePath(QStringLiteral("report.xlsx"));
  ASSERT_TRUE(QFile::copy(testsupport::TestDataPath("xls-corpus/report-zh.xls"), xlsNamedXlsx));
  r = ReadWorkbook(xlsNamedXlsx);
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  EXPECT_EQ(r.workbook.sheet(0).name(), QStringLiteral("月报"));
}

// Numbers no spreadsheet writes: sizes, margins and positions come back within
// what a spreadsheet allows (or as their defaults), values show as the error
// they are, and nothing reaches undefined behaviour on the way.
TEST(XlsxReaderTest, OutOfRangeNumbersAreBoundedOrShownAsErrors) {
  // The font sizes are inf and 1e300, and the colour tint is nan; every resulting font size must
  // land between 1 and 409.
  const QByteArray styles =
      R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<fonts><font><sz val="inf"/><color rgb="FF102030" tint="nan"/><name val="宋体"/></font><font><sz val="1e300"/></font></fonts>
<cellXfs><xf fontId="0" numFmtId="0"/><xf fontId="1" numFmtId="4"/></cellXfs></styleSheet>)";
  // 1e400 overflows a double, and min, max and r take the extremes of a 32-bit int.
  const QByteArray sheet =
      R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<sheetFormatPr defaultRowHeight="nan" defaultColWidth="1e400"/>
<cols><col min="-2147483648" max="2" width="inf"/><col min="3" max="2147483647" width="-5" style="1"/></cols>
<sheetData>
<row r="-2147483648"><c r="A1"><v>1</v></c></row>
<row r="1" ht="1e300" customHeight="1"><c r="A1"><v>1e400</v></c><c r="B1" s="1"><v>nan</v></c><c r="C1" s="1"><v>-inf</v></c></row>
<row r="2147483647"><c r="A2"><v>1</v></c></row>
</sheetData>
<pageMargins left="nan" right="1e308" top="-inf" bottom="-1" header="0.3" footer="0.3"/>
</worksheet>)";
  // The workbook relationships still name sharedStrings.xml, which this package leaves out, so the
  // read also has to get past that missing part.
  const ReadResult r = ReadWorkbookBytes(Package({{"_rels/.rels", kRels},
                                                  {"xl/workbook.xml", kBook},
                                                  {"xl/_rels/workbook.xml.rels", kBookRels},
                                                  {"xl/styles.xml", styles},
                                                  {"xl/worksheets/sheet1.xml", sheet}}));
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  const Sheet& s = r.workbook.sheet(0);
  // A nan default row height falls back to 15.
  EXPECT_EQ(s.defaultRowHeight, 15);
  EXPECT_LE(s.defaultColumnWidth, 256);
  // A row height of 1e300 is clamped to 409.
  EXPECT_EQ(s.rowHeight(0), 409);
  for (const auto& [column, info] : s.columns())
    EXPECT_TRUE(!info.width || (*info.width >= 0 && *info.width <= 256)) << column;
  for (double m : {s.page.leftMargin, s.page.rightMargin, s.page.topMargin, s.page.bottomMargin})
    EXPECT_TRUE(m >= 0 && m <= 49) << m;
  for (int i = 0; i < r.workbook.styleCount(); ++i)
    EXPECT_TRUE(r.workbook.style(i).font.size >= 1 && r.workbook.style(i).font.size <= 409);
  // Of the three values 1e400, nan and -inf, each cell read as a number must print as #NUM!
  // through its own number format; cells read as another type are skipped.
  for (int column = 0; column < 3; ++column) {
    const Cell* cell = s.cell(column, 0);
    if (!cell || cell->type != ValueType::Number) continue;
    EXPECT_EQ(CellText(*cell, r.workbook.style(cell->style).numberFormat), QStringLiteral("#NUM!"))
        << column;
  }
  // Of the rows numbered INT_MIN, 1 and INT_MAX, only row 1 is kept.
  EXPECT_EQ(s.rowCount(), 1);  // rows past the sheet's last are dropped
}

TEST(XlsxReaderTest, DamagedPackagesGiveMessages) {
  const QByteArray good = ForeignPackage();
  const QByteArray notABook = Package({{"readme.txt", "hello"}});
  const QByteArray brokenXml =
      Package({{"_rels/.rels", kRels},
               {"xl/workbook.xml", kBook},
               {"xl/_rels/workbook.xml.rels", kBookRels},
               {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row"}});
  // The cases are half a package, its first 30 bytes, a zip with no workbook in it, and a sheet
  // whose XML stops mid-element; each must be refused.
  for (const QByteArray& bytes : {good.left(good.size() / 2), good.left(30), notABook, brokenXml}) {
    const ReadResult r = ReadWorkbookBytes(bytes);
    EXPECT_FALSE(r.ok());
  }
  // Bytes flipped all over the package: an error or a workbook, never a crash.
  for (int step = 7; step < good.size(); step += 97) {
    QByteArray damaged = good;
    damaged[step] = char(damaged[step] ^ 0x5A);
    (void)ReadWorkbookBytes(damaged);
  }
}

// Rows are stored up to their last cell: a small package with one cell at the
// format's last column in each of 500 rows is refused before it is
// built, while a sheet within the budget still reads.
TEST(XlsxReaderTest, SheetsTooWideToStoreAreRefusedAtOnce) {
  // withRows builds a sheet with rows 1 to rows, each holding one cell at the given column.
  auto withRows = [](int rows, const char* column) {
    QByteArray data;
    for (int r = 1; r <= rows; ++r)
      data += QStringLiteral("<row r=\"%1\"><c r=\"%2%1\"><v>1</v></c></row>")
                  .arg(r)
                  .arg(QLatin1String(column))
                  .toLatin1();
    return Package({{"_rels/.rels", kRels},
                    {"xl/workbook.xml", kBook},
                    {"xl/_rels/workbook.xml.rels", kBookRels},
                    {"xl/worksheets/sheet1.xml",
                     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                     "main\"><sheetData>" +
                         data + "</sheetData></worksheet>"}});
  };
  // XFD is the format's last column, so 500 such rows come to 500 × 16384 = 8,192,000 stored
  // cells, over the budget.
  const ReadResult far = ReadWorkbookBytes(withRows(500, "XFD"));
  EXPECT_FALSE(far.ok());
  // The refusal uses the shared TooLargeMessage text, not a parse error.
  EXPECT_EQ(far.error, TooLargeMessage());
  const ReadResult near = ReadWorkbookBytes(withRows(500, "IV"));
  ASSERT_TRUE(near.ok()) << near.error.toStdString();
  // Column IV is index 255, so 500 rows of 256 cells each stay within the budget and the last
  // row's cell reads back as 1.
  EXPECT_EQ(near.workbook.sheet(0).cell(255, 499)->number, 1);
}

}  // namespace
}  // namespace workbook
