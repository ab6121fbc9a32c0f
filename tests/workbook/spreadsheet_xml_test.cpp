/*
 * Tests the Spreadsheet XML export of a grid. The first tests check the helpers that turn pixels,
 * font sizes, colours and number texts into attribute values. The rest build a GridModel, export
 * it with SpreadsheetXml or WriteSpreadsheetXml, and check the result in one of three ways: byte
 * for byte against a golden file, by exact substrings, or by reading it back through Parse into a
 * Parsed summary. Parsed maps grid coordinates past the margin row and margin column that every
 * export adds, so tests can ask for cells by their grid position.
 */
#include "workbook/spreadsheet_xml.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <map>

namespace workbook {
namespace {

using grid::GridModel;

// Pixels become points at three quarters: 26 gives 19.5 exactly, while 25 gives 18.75 and is
// written as 19. Font sizes follow their own table, so 12 gives 9.5 rather than 9.
TEST(SpreadsheetXmlConversions, PointsAreWholeOrHalf) {
  // .25 goes up to the half point and .75 to the next whole point.
  const std::pair<int, const char*> pixels[] = {{100, "\"75\""}, {90, "\"67.5\""}, {26, "\"19.5\""},
                                                {20, "\"15\""},  {0, "\"0\""},     {1, "\"1\""},
                                                {3, "\"2.5\""},  {18, "\"13.5\""}, {5, "\"4\""},
                                                {7, "\"5.5\""},  {25, "\"19\""}};
  // The streamed pixel count names the failing case in the message.
  for (auto [n, text] : pixels) EXPECT_EQ(PointsText(n), text) << n;
  const std::pair<int, const char*> sizes[] = {
      {12, "\"9.5\""}, {9, "\"7\""}, {11, "\"9\""}, {16, "\"13\""}, {10, "\"8\""}};
  for (auto [n, text] : sizes) EXPECT_EQ(FontPointsText(n), text) << n;
}

// Each byte snaps to one of six levels 0x33 apart. Each boundary is tested from both sides: 32 and
// 33, 83 and 84, and so on up to 236 and 237.
TEST(SpreadsheetXmlConversions, ColoursSnapAtTheGivenThresholds) {
  const std::pair<int, const char*> bytes[] = {{0, "00"},   {32, "00"},  {33, "33"},  {83, "33"},
                                               {84, "66"},  {134, "66"}, {135, "99"}, {185, "99"},
                                               {186, "CC"}, {236, "CC"}, {237, "FF"}, {255, "FF"}};
  for (auto [b, text] : bytes) EXPECT_EQ(SnapColorComponent(b), text) << b;
  EXPECT_EQ(WebColorText(grid::White), "\"#FFFFFF\"");
  EXPECT_EQ(WebColorText(grid::StripeGreen), "\"#CCFFCC\"");
  // 192 is past the 186 boundary, so silver snaps to CC in each component.
  EXPECT_EQ(WebColorText(grid::Rgb(192, 192, 192)), "\"#CCCCCC\"");
  EXPECT_EQ(WebColorText(grid::HeaderTeal), "\"#006666\"");
  EXPECT_EQ(WebColorText(grid::Rgb(255, 0, 0)), "\"#FF0000\"");
}

// IsPlainNumber accepts only digits, an optional leading minus and dots, so "-" and "1.2.3" pass.
// Whether such a text is written as a Number is decided later; NumberCellsAndFormats shows both of
// these end up as String.
TEST(SpreadsheetXmlConversions, PlainNumbers) {
  for (const char* yes : {"01", "0012", "-5", "12.50", "-", "1.2.3"})
    EXPECT_TRUE(IsPlainNumber(QString::fromUtf8(yes))) << yes;
  for (const char* no : {"", "17-05-22", "1,234.50", "借", ".5", "1e5", " 1", "+1"})
    EXPECT_FALSE(IsPlainNumber(QString::fromUtf8(no))) << no;
}

}  // namespace
}  // namespace workbook

namespace workbook {
namespace {

// A small ledger: a teal header merged over two columns, stripes, a currency
// column, a bold merged totals row, a block merged down, and texts of every kind.
GridModel LedgerFixture() {
  // The model's default fixed rows are kept, so row 0 is the header row.
  GridModel g;
  g.setColumnCount(4);
  g.setRowCount(6);
  const int widths[] = {40, 25, 250, 100};
  for (int c = 0; c < 4; ++c) g.setColumnWidth(c, widths[c]);
  g.setColumnType(3, GridModel::CurrencyType);
  const char* cells[6][4] = {
      {"年", "", "摘  要", "余  额"},
      {"2017", "01", "上年结转", "1234.50"},
      {"2017", "-", "A&B <x>", "12.5"},
      {"合      计", "", "", "100.00"},
      {"", "", "", ""},
      {"17-05-22", "", "0012", ""},
  };
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 4; ++c) g.setCellText(r, c, QString::fromUtf8(cells[r][c]));
  // Merges the header across columns 0 and 1; row 3 is merged across three columns and column 1
  // down rows 4 and 5.
  g.mergeBlock(0, 0, 0, 1);
  g.alignBlock(0, 0, 0, 99, grid::AlignCentre);
  g.colourBlock(0, 0, 0, 99, grid::HeaderTeal);
  g.setRowStripes(1, grid::White, grid::StripeGreen);
  g.alignBlock(1, 0, 5, 2, grid::AlignLeft);
  g.alignBlock(1, 3, 5, 3, grid::AlignRight);
  g.mergeBlock(3, 0, 3, 2);
  g.setCellFont(3, 0, QStringLiteral("宋体"), 12, grid::Bold);
  g.mergeBlock(4, 1, 5, 1);
  // 26 pixels must come out as a 19.5 point row height.
  g.setRowHeight(1, 26);
  return g;
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Golden files are compared byte for byte. A missing one is written to the
// build tree for review and the test fails.
void ExpectGolden(const QByteArray& actual, const QString& name) {
  // ORVESSA_SOURCE_DIR and ORVESSA_BINARY_DIR are macros given by the build; they are pasted onto
  // the path as string literals.
  const QString golden = QStringLiteral(ORVESSA_SOURCE_DIR "/tests/workbook/golden/") + name;
  const QByteArray expected = ReadFile(golden);
  // An empty read covers a missing file, an unreadable file and an empty golden file alike.
  if (expected.isEmpty()) {
    QFile out(QStringLiteral(ORVESSA_BINARY_DIR "/") + name);
    if (out.open(QIODevice::WriteOnly)) out.write(actual);
    // FAIL() returns from this void function, so the comparison below runs only when a golden file
    // was read.
    FAIL() << "no golden file " << golden.toStdString() << "; wrote "
           << out.fileName().toStdString();
  }
  // Comparing as std::string makes gtest print both texts when they differ.
  EXPECT_EQ(actual.toStdString(), expected.toStdString());
}

// The file written row by row is the document built whole, and the export
// tells its progress through both passes to the end.
TEST(SpreadsheetXml, WrittenFileIsTheDocumentWithProgressToTheEnd) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("ledger.xls"));
  std::vector<std::pair<int, int>> steps;
  // The progress callback records every (done, total) pair the export reports.
  ASSERT_TRUE(WriteSpreadsheetXml(LedgerFixture(), QStringLiteral("Sheet1"), path,
                                  [&](int done, int total) {
                                    steps.push_back({done, total});
                                  }));
  // The streamed file must equal the whole document byte for byte, so both routes must produce the
  // same bytes.
  EXPECT_EQ(ReadFile(path), SpreadsheetXml(LedgerFixture(), QStringLiteral("Sheet1")));
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back().first, steps.back().second);
  // Pairs compare by done first, so sorting checks that progress never goes backwards.
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
}

TEST(SpreadsheetXml, LedgerMatchesGoldenFile) {
  ExpectGolden(SpreadsheetXml(LedgerFixture(), QStringLiteral("Sheet1")), "ledger.xml");
}

}  // namespace
}  // namespace workbook

namespace workbook {
namespace {

// The parts of an export the tests look at, read back with an XML reader.
struct Parsed {
  struct Cell {
    int index = 0;
    QString style, type, data, mergeAcross, mergeDown;
  };
  struct Style {
    QStringList borders;
    QString numberFormat, horizontal;
  };
  QString columnCount, rowCount;
  int columnElements = 0;
  // Cells without ss:Index are not stored, which drops the margin cells.
  std::vector<std::vector<Cell>> rows;  // sheet rows, margin row first; margin cells left out
  std::map<QString, Style> styles;
  QStringList styleOrder;

  // Skips the margin row with +1. ss:Index counts from 1 and column 1 is the margin, so grid
  // column 0 is index 2. Cells hidden by a merge have no entry and give nullptr.
  const Cell* cell(int gridRow, int gridColumn) const {
    for (const Cell& c : rows.at(gridRow + 1))
      if (c.index == gridColumn + 2) return &c;
    return nullptr;
  }
  const Style& styleOf(int gridRow, int gridColumn) const {
    // Throws through map::at if the style id was never declared, which fails the test.
    return styles.at(cell(gridRow, gridColumn)->style);
  }
};

Parsed Parse(const QByteArray& xml) {
  Parsed p;
  QXmlStreamReader in(xml);
  QString style;
  while (!in.atEnd()) {
    // Only start elements matter; the text of Data is pulled directly with readElementText.
    if (in.readNext() != QXmlStreamReader::StartElement) continue;
    const auto a = in.attributes();
    const QStringView name = in.name();
    if (name == u"Style") {
      // Border, NumberFormat and Alignment elements are attributed to the Style most recently
      // opened, so they must appear inside it.
      style = a.value("ss:ID").toString();
      // Creates an entry even for a style with no children, so styleOf finds it.
      p.styles[style];
      p.styleOrder << style;
    } else if (name == u"Border") {
      p.styles[style].borders << a.value("ss:Position").toString();
    } else if (name == u"NumberFormat") {
      p.styles[style].numberFormat = a.value("ss:Format").toString();
    } else if (name == u"Alignment") {
      p.styles[style].horizontal = a.value("ss:Horizontal").toString();
    } else if (name == u"Table") {
      p.columnCount = a.value("ss:ExpandedColumnCount").toString();
      p.rowCount = a.value("ss:ExpandedRowCount").toString();
    } else if (name == u"Column") {
      ++p.columnElements;
    } else if (name == u"Row") {
      p.rows.emplace_back();
    } else if (name == u"Cell" && a.hasAttribute("ss:Index")) {
      Parsed::Cell c;
      c.index = a.value("ss:Index").toInt();
      c.style = a.value("ss:StyleID").toString();
      c.mergeAcross = a.value("ss:MergeAcross").toString();
      c.mergeDown = a.value("ss:MergeDown").toString();
      p.rows.back().push_back(c);
    } else if (name == u"Data") {
      // Assumes the Data belongs to the last indexed cell of the current row.
      p.rows.back().back().type = a.value("ss:Type").toString();
      p.rows.back().back().data = in.readElementText();
    }
  }
  // A malformed export fails the test here without stopping the parse.
  EXPECT_FALSE(in.hasError()) << in.errorString().toStdString();
  return p;
}

GridModel Plain(int rows, int columns) {
  GridModel g;
  // Without fixed rows, every row is an ordinary body row, which the border tests rely on.
  g.setFixedRows(0);
  g.setColumnCount(columns);
  g.setRowCount(rows);
  return g;
}

TEST(SpreadsheetXml, SheetSizeMarginAndPlacement) {
  GridModel g = Plain(30, 10);
  g.setFixedRows(1);
  g.setCellText(0, 0, QStringLiteral("x"));
  const QByteArray xml = SpreadsheetXml(g, QStringLiteral("Sheet1"));
  // 10 columns plus the margin column gives 11; 30 rows plus the margin row gives 31.
  EXPECT_TRUE(xml.contains("ss:ExpandedColumnCount=\"11\" ss:ExpandedRowCount=\"31\""));
  const Parsed p = Parse(xml);
  EXPECT_EQ(p.columnElements, 11);
  // The margin row has 11 margin cells and each of the 30 rows starts with one more: 41 in all,
  // each with style s21.
  EXPECT_EQ(xml.count("    <Cell ss:StyleID=\"s21\"/>\r\n"), 11 + 30);
  ASSERT_EQ(p.rows.size(), 31u);
  EXPECT_EQ(p.cell(0, 0)->data, "x");
  // Grid column 9 is ss:Index 9 + 2 = 11.
  EXPECT_EQ(p.cell(29, 9)->index, 11);
}

TEST(SpreadsheetXml, GridWithoutRowsKeepsColumnsAndMarginRow) {
  // Even with no rows, the export keeps the column widths and one margin row, so the table is
  // never empty.
  const QByteArray xml = SpreadsheetXml(Plain(0, 3), QStringLiteral("Sheet1"));
  // The margin column is 10 wide and each default column is 48.
  const QByteArray expected =
      "   <Column ss:AutoFitWidth=\"0\" ss:Width=\"10\"/>\r\n"
      "   <Column ss:AutoFitWidth=\"0\" ss:Width=\"48\"/>\r\n"
      "   <Column ss:AutoFitWidth=\"0\" ss:Width=\"48\"/>\r\n"
      "   <Column ss:AutoFitWidth=\"0\" ss:Width=\"48\"/>\r\n"
      "   <Row ss:AutoFitHeight=\"0\" ss:Height=\"10\">\r\n"
      "    <Cell ss:StyleID=\"s21\"/>\r\n    <Cell ss:StyleID=\"s21\"/>\r\n"
      "    <Cell ss:StyleID=\"s21\"/>\r\n    <Cell ss:StyleID=\"s21\"/>\r\n"
      "   </Row>\r\n  </Table>\r\n";
  EXPECT_TRUE(xml.contains(expected)) << xml.toStdString();
  EXPECT_TRUE(xml.contains("ss:ExpandedRowCount=\"1\""));
}

// Row 0 merges columns 0 and 1. Rows 1 and 2 merge columns 2 to 4.
TEST(SpreadsheetXml, MergesSpanAndCoverCells) {
  GridModel g = Plain(3, 5);
  g.setCellText(0, 0, QStringLiteral("ab"));
  g.mergeBlock(0, 0, 0, 1);
  g.mergeBlock(1, 2, 2, 4);  // empty block: still written, for its borders
  g.setGridLines(0);
  const Parsed p = Parse(SpreadsheetXml(g, QStringLiteral("Sheet1")));
  // Row 0 writes columns 0, 2, 3 and 4; the covered column 1 is skipped.
  ASSERT_EQ(p.rows[1].size(), 4u);
  EXPECT_EQ(p.rows[1][0].mergeAcross, "1");
  EXPECT_EQ(p.rows[1][1].index, 4);  // two past the block's own index
  const Parsed::Cell* block = p.cell(1, 2);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->mergeAcross, "2");
  // MergeAcross and MergeDown count the extra cells, so a block over columns 2 to 4 and rows 1 to
  // 2 gives 2 and 1.
  EXPECT_EQ(block->mergeDown, "1");
  // Merged cells use styles whose ids start with "m", apart from the "s" styles.
  EXPECT_TRUE(block->style.startsWith("m"));
  EXPECT_EQ(p.rows[3].size(), 2u);  // row 2 keeps only columns 0 and 1
  // Borders are expected in the order the export writes them.
  EXPECT_EQ(p.styleOf(1, 2).borders, QStringList({"Bottom", "Left", "Right", "Top"}));
  EXPECT_TRUE(p.styleOf(1, 0).borders.isEmpty());  // no lines, plain cell
}

// Mode 1 draws horizontal lines everywhere and vertical ones only at the outer edges. Mode 2 draws
// vertical lines everywhere and horizontal ones only at the top and bottom. Mode 3 draws all lines
// and mode 0 draws none. In a single column or a single row, the lone cell takes Right or Bottom
// and not Left or Top.
TEST(SpreadsheetXml, PartialBordersFollowTheLineMode) {
  struct Case {
    int mode, rows, columns, row, column;
    QStringList borders;
  } cases[] = {
      {1, 3, 3, 1, 0, {"Bottom", "Left", "Top"}},
      {1, 3, 3, 1, 1, {"Bottom", "Top"}},
      {1, 3, 3, 1, 2, {"Bottom", "Right", "Top"}},
      {1, 3, 1, 1, 0, {"Bottom", "Right", "Top"}},
      {2, 3, 3, 0, 1, {"Left", "Right", "Top"}},
      {2, 3, 3, 1, 1, {"Left", "Right"}},
      {2, 3, 3, 2, 1, {"Bottom", "Left", "Right"}},
      {2, 1, 3, 0, 1, {"Bottom", "Left", "Right"}},
      {3, 3, 3, 1, 1, {"Bottom", "Left", "Right", "Top"}},
      {0, 3, 3, 1, 1, {}},
  };
  for (const Case& k : cases) {
    GridModel g = Plain(k.rows, k.columns);
    g.setGridLines(k.mode);
    const Parsed p = Parse(SpreadsheetXml(g, QStringLiteral("Sheet1")));
    EXPECT_EQ(p.styleOf(k.row, k.column).borders, k.borders)
        << "mode " << k.mode << " cell " << k.row << "," << k.column;
  }
  // Header cells take all four borders whenever lines are drawn.
  GridModel g = Plain(3, 3);
  g.setFixedRows(1);
  g.setGridLines(1);
  // This passes a plain const char* sheet name, relying on its conversion to QString.
  EXPECT_EQ(Parse(SpreadsheetXml(g, "Sheet1")).styleOf(0, 0).borders.size(), 4);
}

// Type 7 is the currency column type, which gets the yuan format for numbers but leaves other
// texts as General strings. Trailing zeros set the decimals of the format, and leading zeros set
// its digit count. Texts of 16 significant digits stay strings and 15 become numbers.
// "-12345678901234.50" stays a number, with its last zero carried by the 0.00 format.
TEST(SpreadsheetXml, NumberCellsAndFormats) {
  struct Case {
    const char* text;
    int type;
    const char* dataType;
    const char* format;
  } cases[] = {
      // Every style names its format: "General" where the text needs none.
      {"12.50", 0, "Number", "0.00"},
      {"100.0", 0, "Number", "0.0"},
      {"12.5", 0, "Number", "General"},
      {"100", 0, "Number", "General"},
      {"-5", 0, "Number", "General"},
      {"01", 0, "Number", "00"},
      {"0012", 0, "Number", "0000"},
      {"12.50", 7, "Number", " \"￥\"###0.00;\"￥\"\\-###0.00"},
      {"17-05-22", 0, "String", "General"},
      {"1,234.50", 0, "String", "General"},
      {"借", 7, "String", "General"},
      {"-", 0, "String", "General"},
      {"1.2.3", 0, "String", "General"},
      // More digits than a number keeps: a bank account stays whole.
      {"6222021234567890123", 0, "String", "General"},
      {"1234567890123456", 0, "String", "General"},
      {"0.1234567890123456", 0, "String", "General"},
      {"123456789012345", 0, "Number", "General"},
      {"-12345678901234.50", 0, "Number", "0.00"},
  };
  for (const Case& k : cases) {
    GridModel g = Plain(1, 1);
    g.setColumnType(0, k.type);
    g.setCellText(0, 0, QString::fromUtf8(k.text));
    const Parsed p = Parse(SpreadsheetXml(g, QStringLiteral("Sheet1")));
    EXPECT_EQ(p.cell(0, 0)->type, k.dataType) << k.text;
    // Whatever the type, the data keeps the text exactly as typed.
    EXPECT_EQ(p.cell(0, 0)->data, QString::fromUtf8(k.text));
    EXPECT_EQ(p.styleOf(0, 0).numberFormat, QString::fromUtf8(k.format)) << k.text;
  }
}

// Row 0 columns 0 and 1 look alike and share s22. Column 2 is right-aligned in both rows and
// shares s23. The merged pair in row 1 takes the m style.
TEST(SpreadsheetXml, EqualLooksShareAStyleAndIdsStartAfreshPerExport) {
  GridModel g = Plain(2, 3);
  g.alignBlock(0, 2, 1, 2, grid::AlignRight);
  g.mergeBlock(1, 0, 1, 1);
  const QByteArray first = SpreadsheetXml(g, QStringLiteral("Sheet1"));
  const Parsed p = Parse(first);
  EXPECT_EQ(p.cell(0, 0)->style, "s22");
  EXPECT_EQ(p.cell(0, 1)->style, "s22");
  EXPECT_EQ(p.cell(0, 2)->style, "s23");
  EXPECT_EQ(p.cell(1, 2)->style, "s23");
  EXPECT_EQ(p.cell(1, 0)->style, "m60444964");
  EXPECT_EQ(p.styleOrder, QStringList({"Default", "m60444964", "s21", "s22", "s23"}));
  // A second export of the same grid must give the same bytes, so style ids cannot carry over
  // between exports.
  EXPECT_EQ(SpreadsheetXml(g, QStringLiteral("Sheet1")), first);
  // A cell without alignment has no Alignment element of its own.
  EXPECT_TRUE(p.styleOf(0, 0).horizontal.isEmpty());
  EXPECT_EQ(p.styleOf(0, 2).horizontal, "Right");
}

TEST(SpreadsheetXml, FontStyleBitsAndEscapedNames) {
  GridModel g = Plain(1, 1);
  // Size 16 gives 13 points, as in FontPointsText. Every style bit must appear as its own
  // attribute.
  g.setCellFont(0, 0, QStringLiteral("A&\"B\""), 16,
                grid::Bold | grid::Italic | grid::Underline | grid::StrikeOut);
  const QByteArray xml = SpreadsheetXml(g, QStringLiteral("<Sheet & \"1\">"));
  EXPECT_TRUE(xml.contains(
      "   <Font ss:FontName=\"A&amp;&quot;B&quot;\" x:CharSet=\"134\" ss:Size=\"13\" "
      "ss:Color=\"#000000\"\r\n    ss:Bold=\"1\" ss:Italic=\"1\" ss:Underline=\"Single\" "
      "ss:StrikeThrough=\"1\"/>\r\n"));
  EXPECT_TRUE(xml.contains(" <Worksheet ss:Name=\"&lt;Sheet &amp; &quot;1&quot;&gt;\">\r\n"));
  // Parsing the export confirms that the escaped names still give well-formed XML.
  Parse(xml);
}

// Control characters, a lone surrogate and U+FFFF cannot stand in XML: they
// are left out, everything around them kept, and the file stays readable.
TEST(SpreadsheetXml, CharactersXmlCannotCarryAreLeftOut) {
  GridModel g = Plain(1, 2);
  // U+0001 and U+000B are control characters, U+D800 is a lone high surrogate and U+FFFF is a
  // non-character.
  const QString bad = QString(QChar(0x01)) + QChar(0x0B) + QChar(0xD800) + QChar(0xFFFF);
  // Tab, newline and a valid surrogate pair (the emoji) must survive.
  g.setCellText(0, 0, QStringLiteral("摘") + bad + QStringLiteral("要\t1\n2😀"));
  g.setCellText(0, 1, bad);
  g.setCellFont(0, 0, QStringLiteral("宋") + bad + QStringLiteral("体"), 12, 0);
  const QByteArray xml = SpreadsheetXml(g, QStringLiteral("Sheet") + bad + QStringLiteral("1"));
  const Parsed p = Parse(xml);
  EXPECT_EQ(p.cell(0, 0)->data, QStringLiteral("摘要\t1\n2😀"));
  EXPECT_EQ(p.cell(0, 1)->type, QStringLiteral("String"));
  // A cell made only of dropped characters is still written as an empty String.
  EXPECT_TRUE(p.cell(0, 1)->data.isEmpty());
  EXPECT_TRUE(xml.contains("ss:Name=\"Sheet1\""));
  EXPECT_TRUE(xml.contains("ss:FontName=\"宋体\""));
}

TEST(SpreadsheetXml, WritesWholeFilesAndReportsFailure) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("out.xls"));
  GridModel g = LedgerFixture();
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Writing must truncate the old file; a leftover tail would make the bytes differ from the
    // export.
    old.write(QByteArray(100000, 'x'));  // longer than the export: nothing of it may remain
  }
  ASSERT_TRUE(WriteSpreadsheetXml(g, QStringLiteral("Sheet1"), path));
  EXPECT_EQ(ReadFile(path), SpreadsheetXml(g, QStringLiteral("Sheet1")));
  EXPECT_FALSE(WriteSpreadsheetXml(g, QStringLiteral("Sheet1"), dir.filePath("missing/out.xls")));
  // The failed write into a missing directory leaves no stray file in the temporary directory.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"out.xls"}));
}

}  // namespace
}  // namespace workbook
