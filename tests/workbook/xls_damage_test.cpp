/*
 * Tests reading legacy binary workbooks through ReadWorkbookBytes, using byte streams built by the
 * fixture helpers (Record, CellHead, Biff8Stream, Xls and CompoundFileWith). The tests cover
 * decoding of shared strings split across records, packed numbers, formulas with text results,
 * errors, booleans, Excel 95 code-page text, text-formatted numbers and print titles. They then
 * damage the container or the records and check that each damage gives a failed ReadResult whose
 * message holds a given phrase. A final corpus test cuts and scrambles real files and checks only
 * that reading returns.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "biff_fixture.h"
#include "printers.h"
#include "workbook/cell_text.h"
#include "support/test_data.h"
#include "workbook/read_workbook.h"

namespace workbook {
namespace {

using namespace workbook_test;

TEST(XlsReaderTest, ReadsSplitStringsAndPackedCells) {
  // The second shared string starts narrow and goes on wide after a CONTINUE.
  const QByteArray sst = Record(0x00FC, U32(2) + U32(2) + Text16(QStringLiteral("借方")) + U16(8) +
                                            QByteArray(1, '\0') + QByteArray("ABCDEF")) +
                         Record(0x003C, QByteArray(1, '\x01') + U16(0x6C49) + U16(0x5B57));
  // The low two bits of a packed number are flags. Bit 1 marks an integer held in the upper 30
  // bits, and bit 0 divides the value by 100, so 12345 becomes 123.45.
  const quint32 rkInteger = (5u << 2) | 2;    // 5
  const quint32 rkCents = (12345u << 2) | 3;  // 123.45
  const quint32 rkDouble = 0x3FE00000u;       // 0.5, high half of the double
  // CellHead takes the row first, while Sheet::cell below takes the column first: CellHead(2, 0)
  // is read back as s.cell(0, 2).
  const QByteArray sheet =
      Record(0x00FD, CellHead(0, 0) + U32(0)) + Record(0x00FD, CellHead(0, 1) + U32(1)) +
      Record(0x00BD, U16(1) + U16(0) + U16(0) + U32(rkInteger) + U16(0) + U32(rkCents) + U16(0) +
                         U32(rkDouble) + U16(2)) +
      // A formula whose text result follows in a STRING record: ="x"&A1
      Record(0x0006, CellHead(2, 0) + QByteArray("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8) + U16(0) +
                         U32(0) + U16(10) + QByteArray("\x17\x01\x00x\x24", 5) + U16(0) +
                         U16(0xC000) + QByteArray("\x08", 1)) +
      Record(0x0207, Text16(QStringLiteral("x借方"))) +
      Record(0x0205, CellHead(2, 1) + QByteArray("\x07\x01", 2)) +       // #DIV/0!
      Record(0x0205, CellHead(2, 2) + QByteArray("\x01\x00", 2)) +       // TRUE
      Record(0x0204, CellHead(3, 0) + Text16(QStringLiteral("标签"))) +  // LABEL
      Record(0x0203, CellHead(3, 1) + F64(-0.25)) +
      Record(0x00E5, U16(1) + U16(4) + U16(5) + U16(0) + U16(2));
  // The sheet name 账表 comes from Biff8Stream itself.
  const ReadResult r = ReadWorkbookBytes(Xls(Biff8Stream(sst, sheet)));
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  const Sheet& s = r.workbook.sheet(0);
  EXPECT_EQ(s.name(), QStringLiteral("账表"));
  EXPECT_EQ(s.cell(0, 0)->text, QStringLiteral("借方"));
  EXPECT_EQ(s.cell(1, 0)->text, QStringLiteral("ABCDEF汉字"));
  EXPECT_EQ(s.cell(0, 1)->number, 5);
  EXPECT_EQ(s.cell(1, 1)->number, 123.45);
  EXPECT_EQ(s.cell(2, 1)->number, 0.5);
  EXPECT_EQ(s.cell(0, 2)->text, QStringLiteral("x借方"));
  EXPECT_EQ(s.cell(0, 2)->formula, QStringLiteral("\"x\"&A1"));
  EXPECT_EQ(s.cell(1, 2)->type, ValueType::Error);
  EXPECT_EQ(s.cell(1, 2)->text, QStringLiteral("#DIV/0!"));
  EXPECT_EQ(s.cell(2, 2)->valueText(), QStringLiteral("TRUE"));
  EXPECT_EQ(s.cell(0, 3)->text, QStringLiteral("标签"));
  EXPECT_EQ(s.cell(1, 3)->number, -0.25);
  // Range lists first column, first row, last column, last row, so rows 4 to 5 across columns 0 to
  // 2 give {0, 4, 2, 5}.
  EXPECT_EQ(s.merges(), (std::vector<Range>{{0, 4, 2, 5}}));
}

// Cell format 0 formatted as text ("@", built-in format 49): its numbers,
// packed or plain, read as what a spreadsheet shows, not as "".
TEST(XlsReaderTest, NumbersInTextFormattedCellsShowTheirDigits) {
  // The first cell format record points at built-in format 49, and every cell below uses format 0.
  const QByteArray textXf = Record(0x00E0, U16(0) + U16(49) + QByteArray(16, '\0'));
  // 1001 is stored as a packed integer.
  const quint32 rkCode = (1001u << 2) | 2;
  const QByteArray sheet = Record(0x027E, CellHead(0, 0) + U32(rkCode)) +
                           Record(0x0203, CellHead(0, 1) + F64(1234.5)) +
                           Record(0x0203, CellHead(0, 2) + F64(6222021234567890.0));
  const ReadResult r = ReadWorkbookBytes(Xls(Biff8Stream(textXf, sheet)));
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  const Sheet& s = r.workbook.sheet(0);
  auto shown = [&](int column) {
    const Cell* cell = s.cell(column, 0);
    return cell ? CellText(*cell, r.workbook.style(cell->style).numberFormat) : QString();
  };
  EXPECT_EQ(r.workbook.style(s.cell(0, 0)->style).numberFormat, QStringLiteral("@"));
  EXPECT_EQ(shown(0), QStringLiteral("1001"));
  EXPECT_EQ(shown(1), QStringLiteral("1234.5"));
  // Sixteen digits do not fit a General display, so the shown text falls back to six significant
  // digits in E notation.
  EXPECT_EQ(shown(2), QStringLiteral("6.22202E+15"));
}

TEST(XlsReaderTest, ReadsValuesOfExcel95Workbooks) {
  const QByteArray sheetName = QByteArray::fromHex("d4c2b1a8");  // 月报 in the GBK code page
  // The second record gives the code page, 936, which is used to decode the sheet name and the
  // label.
  const QByteArray head = Bof(0x0500, 5) + Record(0x0042, U16(936));
  // The sum is the position of the second Bof: the head, the sheet record (4 bytes of header, 7
  // fixed bytes and the name), and the 4 bytes of Eof.
  const qsizetype sheetAt = head.size() + 4 + 7 + sheetName.size() + 4;
  const QByteArray stream =
      head +
      Record(0x0085,
             U32(quint32(sheetAt)) + QByteArray(2, '\0') + char(sheetName.size()) + sheetName) +
      Eof() + Bof(0x0500, 0x10) +
      Record(0x0204, CellHead(0, 0) + U16(4) + QByteArray::fromHex("bfc6c4bf")) +  // 科目
      Record(0x0203, CellHead(0, 1) + F64(1234.5)) + Eof();
  const ReadResult r = ReadWorkbookBytes(CompoundFileWith(QStringLiteral("Book"), stream).bytes);
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  EXPECT_EQ(r.workbook.sheet(0).name(), QStringLiteral("月报"));
  EXPECT_EQ(r.workbook.sheet(0).cell(0, 0)->text, QStringLiteral("科目"));
  EXPECT_EQ(r.workbook.sheet(0).cell(1, 0)->number, 1234.5);
}

TEST(XlsReaderTest, DamagedFilesGiveClearErrors) {
  const QByteArray sheet = Record(0x0203, CellHead(0, 0) + F64(1)) +
                           Record(0x0204, CellHead(1, 0) + Text16(QString(700, u'x')));
  // A 700-character label makes the stream span more than two sectors, so the sector chain has
  // links that can be broken.
  const QByteArray stream = Biff8Stream({}, sheet);  // a little over two sectors
  // The undamaged file must read, so each failure below comes from its damage alone.
  ASSERT_TRUE(ReadWorkbookBytes(Xls(stream)).ok());

  CompoundLayout loop = CompoundFileWith(QStringLiteral("Workbook"), stream);
  // Each layout rewrites a single chain link to produce the damage that its row in the table
  // names.
  loop.setNext(3, 2);
  CompoundLayout selfLoop = CompoundFileWith(QStringLiteral("Workbook"), stream);
  selfLoop.setNext(2, 2);
  CompoundLayout offTheEnd = CompoundFileWith(QStringLiteral("Workbook"), stream);
  offTheEnd.setNext(3, 90);
  CompoundLayout freeSector = CompoundFileWith(QStringLiteral("Workbook"), stream);
  freeSector.setNext(3, 0xFFFFFFFF);
  CompoundLayout directoryLoop = CompoundFileWith(QStringLiteral("Workbook"), stream);
  directoryLoop.setNext(1, 1);
  QByteArray recordTooLong = stream;
  // The bytes at offsets 2 and 3 are the first record's length; 60000 runs past the end of the
  // stream.
  recordTooLong.replace(2, 2, U16(60000));  // the first record claims more than the stream holds
  QByteArray manyFatSectors = Xls(stream);
  // The four bytes at 0x2C are overwritten with a sector count far beyond the file's size.
  manyFatSectors.replace(0x2C, 4, U32(0x7FFFFFFF));

  struct Case {
    const char* what;
    QByteArray bytes;
    const char* message;  // part of the error the user sees
  };
  const Case cases[] = {
      {"sector chain loops", loop.bytes, "循环"},
      {"sector chain points at itself", selfLoop.bytes, "循环"},
      {"sector chain runs off the file", offTheEnd.bytes, "不完整"},
      {"sector chain reaches a free sector", freeSector.bytes, "损坏"},
      {"directory chain loops", directoryLoop.bytes, "循环"},
      {"cut inside the stream", Xls(stream).left(512 * 3 + 100), "不完整"},
      {"cut inside the header", Xls(stream).left(300), "不完整"},
      {"record longer than the stream", Xls(recordTooLong), ""},
      {"FAT larger than the file", manyFatSectors, "不完整"},
      {"no workbook stream", CompoundFileWith(QStringLiteral("Other"), stream).bytes, "没有工作簿"},
      {"encrypted", Xls(Biff8Stream(Record(0x002F, U16(1) + QByteArray(52, '\0')), {})), "密码"},
      {"not a workbook at all", QByteArray("%PDF-1.4 ..."), "不是"},
      {"empty file", QByteArray(), "空"},
      {"Excel 4 worksheet", Record(0x0409, U16(0) + U16(0x10) + U16(0)), "另存为"},
  };
  for (const Case& c : cases) {
    const ReadResult r = ReadWorkbookBytes(c.bytes);
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.message)))
        << c.what << ": " << r.error.toStdString();
  }
}

// The format has 256 columns; a cell record past them makes the file no
// workbook, refused at the first such cell rather than after rows that wide
// have been built.
TEST(XlsReaderTest, CellsPastTheLastColumnAreRefused) {
  // 300 rows of one record each reach the limit long before any row could be built 65,536 cells
  // wide.
  QByteArray farColumns;  // 5.4 KB: a number at column 65,536 in each of 300 rows
  for (int row = 0; row < 300; ++row) farColumns += NumberCell(row, 0xFFFF, row);
  struct Case {
    const char* what;
    QByteArray sheet;
    // Messages count columns from 1, so index 256 is reported as column 257.
    const char* column;  // as the message names it; "" when the file is fine
  };
  const Case cases[] = {
      {"number in the last column", NumberCell(0, 255, 1), ""},
      {"number one past it", NumberCell(0, 256, 1), "257"},
      {"label", LabelCell(3, 300, QStringLiteral("科目")), "301"},
      {"blank", Record(0x0201, CellHead(0, 256)), "257"},
      {"run of blanks across the edge",
       Record(0x00BE, U16(0) + U16(254) + U16(0) + U16(0) + U16(0) + U16(256)), "257"},
      {"numbers at the far edge", farColumns, "65536"},
  };
  for (const Case& c : cases) {
    const ReadResult r = ReadWorkbookBytes(Xls(Biff8Stream({}, c.sheet)));
    if (*c.column == '\0') {
      EXPECT_TRUE(r.ok()) << c.what << ": " << r.error.toStdString();
      continue;
    }
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_TRUE(r.error.contains(QStringLiteral("第%1列").arg(QString::fromUtf8(c.column))) &&
                r.error.contains(QStringLiteral("256列")))
        << c.what << ": " << r.error.toStdString();
  }
  // A merge that starts past the edge is dropped; one that runs past it is cut.
  const ReadResult merged = ReadWorkbookBytes(Xls(Biff8Stream(
      {}, NumberCell(0, 0, 1) + Record(0x00E5, U16(2) + U16(0) + U16(1) + U16(300) + U16(301) +
                                                   U16(2) + U16(3) + U16(250) + U16(400)))));
  ASSERT_TRUE(merged.ok()) << merged.error.toStdString();
  EXPECT_EQ(merged.workbook.sheet(0).merges(), (std::vector<Range>{{250, 2, 255, 3}}));
}

// Print titles as Excel stores them (built-in name 7) and as other programs
// write them (an ordinary name "_xlnm.Print_Titles"), local to the sheet.
TEST(XlsReaderTest, ReadsPrintTitlesOfEitherNaming) {
  const QByteArray rows1To3 = QByteArray::fromHex("3b0000000002000080ff80");
  // Row 2 and columns A:B, as a union of two areas.
  const QByteArray rowAndColumns =
      QByteArray::fromHex("2917003b0100010001000080ff803b01000000ffff004001401015");
  // The built-in form sets flag 0x20 and has a one-byte name 7. The other form is an ordinary name
  // with the full text. Both are attached to sheet 1 and carry the same formula tokens.
  auto name = [](bool builtIn, const QByteArray& tokens) {
    const QByteArray text = builtIn ? QByteArray(1, '\x07') : QByteArray("_xlnm.Print_Titles");
    return Record(0x0018, U16(builtIn ? 0x20 : 0) + QByteArray(1, '\0') +
                              QByteArray(1, char(text.size())) + U16(int(tokens.size())) + U16(0) +
                              U16(1) + QByteArray(4, '\0') + QByteArray(1, '\0') + text + tokens);
  };
  struct Case {
    bool builtIn;
    QByteArray tokens;
    int firstRow, lastRow, firstColumn, lastColumn;
  };
  // -1 means no column titles. The union case gives row titles 1 to 1 and column titles 0 to 1.
  const Case cases[] = {{true, rows1To3, 0, 2, -1, -1},
                        {false, rows1To3, 0, 2, -1, -1},
                        {false, rowAndColumns, 1, 1, 0, 1}};
  for (const Case& c : cases) {
    const ReadResult r =
        ReadWorkbookBytes(Xls(Biff8Stream(name(c.builtIn, c.tokens), NumberCell(0, 0, 1))));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const PageSetup& page = r.workbook.sheet(0).page;
    EXPECT_EQ(page.printTitleFirstRow, c.firstRow) << c.builtIn;
    EXPECT_EQ(page.printTitleLastRow, c.lastRow) << c.builtIn;
    EXPECT_EQ(page.printTitleFirstColumn, c.firstColumn) << c.builtIn;
    EXPECT_EQ(page.printTitleLastColumn, c.lastColumn) << c.builtIn;
  }
}

// Cut or scrambled corpus files end in an error or a workbook, never a crash or a hang.
TEST(XlsReaderTest, SurvivesCutAndScrambledFiles) {
  // The test is skipped when the corpus data is not present.
  SKIP_WITHOUT_TEST_DATA("xls-corpus");
  const QDir dir(testsupport::TestDataPath("xls-corpus"));
  for (const QString& name : dir.entryList({QStringLiteral("*.xls")}, QDir::Files)) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Each prefix a step of 509 bytes longer is read, from an empty array up to just under the
    // whole file; the results are ignored.
    for (qsizetype cut = 0; cut < bytes.size(); cut += 509)
      (void)ReadWorkbookBytes(bytes.left(cut));
    // Every 131st byte is inverted and a second byte, at a position spread through the file by
    // multiplying by 7919, is set to 0xFF.
    for (qsizetype at = 0; at < bytes.size(); at += 131) {
      QByteArray damaged = bytes;
      damaged[at] = char(~damaged[at]);
      damaged[(at * 7919) % bytes.size()] = char(0xFF);
      (void)ReadWorkbookBytes(damaged);
    }
  }
}

}  // namespace
}  // namespace workbook
