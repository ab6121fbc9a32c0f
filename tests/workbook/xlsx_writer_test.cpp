/*
 * Tests for WriteXlsx. Each test builds a Workbook in memory and writes it into the fixture's
 * temporary directory. It then either reads the file back through the dump_xlsx.py Python reader
 * or inspects the file system directly. The reader's JSON keys cells by A1 reference and row
 * heights by one-based row number. The tests check that values, styles, merges, sizes and page
 * setup survive the round trip, that characters XML cannot carry are dropped, that an existing
 * file is replaced whole, and that failures return false with an error.
 */
#include "workbook/xlsx_writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <cmath>

#include "printers.h"
#include "python_reader.h"

namespace workbook {
namespace {

// Width as stored in the file for a width in characters (7-pixel digits, 5 pixels padding).
double StoredWidth(double characters) {
  // Rounds to whole pixels and adds 5 pixels of padding. For 4.00 characters: int(28 + 0.5) = 28,
  // plus 5 gives 33 pixels.
  const int pixels = int(characters * 7 + 0.5) + 5;
  // Keeps whole 1/256ths of a character. For 33 pixels: 33 / 7 * 256 = 1206.86, floored to 1206,
  // and 1206 / 256 = 4.7109375.
  return std::floor(pixels / 7.0 * 256.0) / 256.0;
}

// A ledger-like sheet with every feature the exports rely on.
Workbook LedgerBook() {
  Workbook book;
  Sheet& s = book.addSheet(QStringLiteral("Sheet1"));
  Style title;
  title.font = Font{QStringLiteral("华文中宋"), 20, true};
  title.horizontal = HAlign::Centre;
  s.setText(0, 0, QStringLiteral(" 总  帐"));
  s.setCellStyle(0, 0, book.addStyle(title));
  s.merge({0, 0, 8, 0});
  s.setRowHeight(0, 33.75);

  Style boxed;
  boxed.font.size = 12;
  boxed.horizontal = HAlign::Centre;
  boxed.vertical = VAlign::Centre;
  boxed.left = boxed.right = boxed.top = boxed.bottom = Border{LineStyle::Thin, 0};
  const int boxedIndex = book.addStyle(boxed);
  s.setText(0, 3, QStringLiteral("2014年"));
  s.setCellStyle(0, 3, boxedIndex);
  // Both cells of the A4:B4 merge get the boxed style, so the style is stored on every cell the
  // merge covers.
  s.setCellStyle(1, 3, boxedIndex);
  s.merge({0, 3, 1, 3});

  Style amount;
  amount.font = Font{QStringLiteral("宋体"), 12, false, true, Underline::Single, false, 0xFF0000};
  amount.horizontal = HAlign::Right;
  amount.numberFormat = QStringLiteral("#,##0.00_ ");
  amount.fill = 0xECFFEC;
  amount.wrap = true;
  // Only the bottom edge is set, so the border array read back is ["", "", "", "double"].
  amount.bottom = Border{LineStyle::Double, AutoColour};
  s.setNumber(5, 5, 1234567.5);
  s.setCellStyle(5, 5, book.addStyle(amount));
  // The text "01" must stay text (E6) and not turn into the number 1.
  s.setText(4, 5, QStringLiteral("01"));
  s.setBoolean(6, 5, true);
  Cell cached;
  cached.type = ValueType::Number;
  cached.number = 1234567.5;
  // The cached result is given alongside the formula. The reader returns the formula with a
  // leading "=".
  s.setFormula(7, 5, QStringLiteral("SUM(F6:F6)"), cached);

  s.setColumnWidth(0, 4.00);
  s.setColumnWidth(4, 35.33);
  // Index 9 is column J, which comes back in hiddenColumns.
  s.columns()[9].hidden = true;
  // Row index 5 is file row 6, so its height is read under the key "6".
  s.setRowHeight(5, 20);
  s.page.orientation = Orientation::Landscape;
  s.page.scale = 95;
  s.page.leftMargin = 0.25;
  s.page.rightMargin = 0.18;
  s.page.topMargin = 0.65;
  s.page.bottomMargin = 0.88;
  // &C opens the centre section. The reader returns that section's text without the code, while &P
  // and &N stay as written.
  s.page.footer = QStringLiteral("&C第 &P 页，共 &N 页");
  s.page.printTitleFirstRow = 0;
  // Rows 0 to 4 come back as the print-title range $1:$5.
  s.page.printTitleLastRow = 4;
  s.page.centreHorizontally = true;

  Sheet& b1 = book.addSheet(QStringLiteral("B1"));
  b1.setText(2, 1, QStringLiteral("second"));
  b1.page.fitToPage = true;
  b1.page.fitToWidth = 1;
  b1.page.fitToHeight = 0;
  book.activeSheet = 0;
  return book;
}

class XlsxWriterTest : public ::testing::Test {
 protected:
  // The fixture owns the directory, so each test starts with an empty folder that is removed
  // afterwards.
  QTemporaryDir dir;
  QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(XlsxWriterTest, OpenpyxlReadsEveryFeatureBack) {
  const QString file = path(QStringLiteral("ledger.xlsx"));
  QString error;
  ASSERT_TRUE(WriteXlsx(LedgerBook(), file, &error)) << error.toStdString();

  const QJsonObject json =
      workbook_test::RunPythonReader(QStringLiteral("dump_xlsx.py"), file, &error);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  const QJsonArray sheets = json["sheets"].toArray();
  ASSERT_EQ(sheets.size(), 2);
  const QJsonObject s = sheets[0].toObject();
  EXPECT_EQ(s["name"].toString(), QStringLiteral("Sheet1"));
  EXPECT_EQ(sheets[1].toObject()["name"].toString(), QStringLiteral("B1"));
  const QJsonObject cells = s["cells"].toObject();

  const QJsonObject a1 = cells["A1"].toObject();
  EXPECT_EQ(a1["value"].toString(), QStringLiteral(" 总  帐"));
  // The last element is the underline. An empty string means none, in contrast to F6's "single".
  EXPECT_EQ(a1["font"].toArray(), (QJsonArray{QStringLiteral("华文中宋"), 20.0, true, false, ""}));
  EXPECT_EQ(a1["h"].toString(), QStringLiteral("center"));

  const QJsonObject f6 = cells["F6"].toObject();
  EXPECT_EQ(f6["kind"].toString(), QStringLiteral("number"));
  EXPECT_DOUBLE_EQ(f6["value"].toDouble(), 1234567.5);
  EXPECT_EQ(f6["font"].toArray(),
            (QJsonArray{QStringLiteral("宋体"), 12.0, false, true, "single"}));
  EXPECT_EQ(f6["fontColour"].toString(), QStringLiteral("FF0000"));
  EXPECT_EQ(f6["format"].toString(), QStringLiteral("#,##0.00_ "));
  EXPECT_EQ(f6["fill"].toString(), QStringLiteral("ECFFEC"));
  EXPECT_TRUE(f6["wrap"].toBool());
  EXPECT_EQ(f6["border"].toArray(), (QJsonArray{"", "", "", "double"}));
  EXPECT_EQ(cells["E6"].toObject()["value"].toString(), QStringLiteral("01"));
  EXPECT_EQ(cells["G6"].toObject()["kind"].toString(), QStringLiteral("bool"));
  EXPECT_EQ(cells["H6"].toObject()["value"].toString(), QStringLiteral("=SUM(F6:F6)"));

  // The merge's first cell keeps its value and style (openpyxl rebuilds the
  // other cells of a merge from it, so our own reader checks those).
  const QJsonObject a4 = cells["A4"].toObject();
  EXPECT_EQ(a4["value"].toString(), QStringLiteral("2014年"));
  EXPECT_EQ(a4["border"].toArray(), (QJsonArray{"thin", "thin", "thin", "thin"}));
  EXPECT_EQ(a4["v"].toString(), QStringLiteral("center"));
  EXPECT_EQ(s["merges"].toArray(), (QJsonArray{"A1:I1", "A4:B4"}));

  const QJsonObject widths = s["widths"].toObject();
  EXPECT_DOUBLE_EQ(widths["A"].toDouble(), StoredWidth(4.00));
  EXPECT_DOUBLE_EQ(widths["E"].toDouble(), StoredWidth(35.33));
  EXPECT_EQ(s["hiddenColumns"].toArray(), QJsonArray{"J"});
  EXPECT_DOUBLE_EQ(s["heights"].toObject()["1"].toDouble(), 33.75);
  EXPECT_DOUBLE_EQ(s["heights"].toObject()["6"].toDouble(), 20);

  EXPECT_EQ(s["printTitleRows"].toString(), QStringLiteral("$1:$5"));
  EXPECT_EQ(s["footer"].toString(), QStringLiteral("第 &P 页，共 &N 页"));
  EXPECT_EQ(s["orientation"].toString(), QStringLiteral("landscape"));
  EXPECT_EQ(s["paper"].toInt(), 9);
  EXPECT_EQ(s["scale"].toInt(), 95);
  // The last two margins, 0.3 each, are set nowhere in LedgerBook, so they come from the writer.
  EXPECT_EQ(s["margins"].toArray(), (QJsonArray{0.25, 0.18, 0.65, 0.88, 0.3, 0.3}));
  // Only horizontal centring was asked for; vertical centring stays false.
  EXPECT_EQ(s["centre"].toArray(), (QJsonArray{true, false}));
  EXPECT_TRUE(sheets[1].toObject()["fitToPage"].toBool());
  EXPECT_EQ(json["active"].toInt(), 0);
}

// Characters XML cannot carry are left out of every part, so the file opens.
TEST_F(XlsxWriterTest, CharactersXmlCannotCarryAreLeftOut) {
  // XML 1.0 cannot carry control characters such as 0x01 and 0x1F, an unpaired low surrogate
  // (0xDC00), or U+FFFE. Each string below embeds all four between ordinary characters.
  const QString bad = QString(QChar(0x01)) + QChar(0x1F) + QChar(0xDC00) + QChar(0xFFFE);
  Workbook book;
  Sheet& s = book.addSheet(QStringLiteral("账") + bad + QStringLiteral("表"));
  // A tab and an emoji, stored as a valid surrogate pair, are legal XML and must survive
  // untouched.
  s.setText(0, 0, QStringLiteral("摘") + bad + QStringLiteral("要\t😀"));
  Cell cached;
  cached.type = ValueType::Text;
  cached.text = QStringLiteral("x") + bad;
  // The formula's string literal loses the bad characters but keeps its quotes, so it reads back
  // as ="x"&"".
  s.setFormula(1, 0, QStringLiteral("\"x\"&\"") + bad + QStringLiteral("\""), cached);
  s.page.footer = QStringLiteral("&C第 &P 页") + bad;
  Style odd;
  odd.font.name = QStringLiteral("宋") + bad + QStringLiteral("体");
  // The format keeps its quoted literal, minus the bad characters, so it reads back as 0.00"元".
  odd.numberFormat = QStringLiteral("0.00\"") + bad + QStringLiteral("元\"");
  s.setNumber(2, 0, 5);
  s.setCellStyle(2, 0, book.addStyle(odd));
  const QString file = path(QStringLiteral("odd.xlsx"));
  QString error;
  ASSERT_TRUE(WriteXlsx(book, file, &error)) << error.toStdString();

  const QJsonObject json =
      workbook_test::RunPythonReader(QStringLiteral("dump_xlsx.py"), file, &error);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  const QJsonObject sheet = json["sheets"].toArray()[0].toObject();
  EXPECT_EQ(sheet["name"].toString(), QStringLiteral("账表"));
  const QJsonObject cells = sheet["cells"].toObject();
  EXPECT_EQ(cells["A1"].toObject()["value"].toString(), QStringLiteral("摘要\t😀"));
  EXPECT_EQ(cells["B1"].toObject()["value"].toString(), QStringLiteral("=\"x\"&\"\""));
  EXPECT_EQ(cells["C1"].toObject()["format"].toString(), QStringLiteral("0.00\"元\""));
  EXPECT_EQ(cells["C1"].toObject()["font"].toArray()[0].toString(), QStringLiteral("宋体"));
  EXPECT_EQ(sheet["footer"].toString(), QStringLiteral("第 &P 页"));
}

TEST_F(XlsxWriterTest, ReplacesAnExistingFileWhole) {
  const QString file = path(QStringLiteral("out.xlsx"));
  {
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Content that is not a zip archive. If any of it remained, the file would not start with the
    // zip signature checked below.
    old.write("an older, longer file that must not survive in any part");
  }
  Workbook book;
  book.addSheet(QStringLiteral("Sheet1")).setText(0, 0, QStringLiteral("new"));
  QString error;
  ASSERT_TRUE(WriteXlsx(book, file, &error)) << error.toStdString();
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  // Every zip archive begins with the local-header signature "PK".
  EXPECT_TRUE(written.read(2) == "PK");
  // QDir::Hidden also counts dot-files, so a hidden temporary left beside the target would make
  // the count exceed 1.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
      << "no temporary left";
}

TEST_F(XlsxWriterTest, FailuresAreReportedAndLeaveTheTargetAlone) {
  QString error;
  // A folder where the file should go, and a folder that does not exist.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.xlsx")));
  // A directory already sits at the target path, so the write must fail and report why.
  EXPECT_FALSE(WriteXlsx(LedgerBook(), path(QStringLiteral("taken.xlsx")), &error));
  EXPECT_FALSE(error.isEmpty());
  error.clear();
  // The parent directory does not exist.
  EXPECT_FALSE(WriteXlsx(LedgerBook(), path(QStringLiteral("missing/out.xlsx")), &error));
  EXPECT_FALSE(error.isEmpty());

  Workbook twins;
  twins.addSheet(QStringLiteral("Sheet1"));
  // These names differ only in letter case. The write is refused, the error names the duplicate,
  // and no file is created.
  twins.addSheet(QStringLiteral("sheet1"));
  error.clear();
  EXPECT_FALSE(WriteXlsx(twins, path(QStringLiteral("twins.xlsx")), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("sheet1"))) << error.toStdString();
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("twins.xlsx"))));
}

}  // namespace
}  // namespace workbook
