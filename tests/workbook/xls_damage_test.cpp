#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "biff_fixture.h"
#include "printers.h"
#include "support/test_data.h"
#include "workbook/read_workbook.h"

namespace workbook {
namespace {

using namespace workbook_test;

QByteArray Bof(int version, int kind) {
  return Record(0x0809, U16(version) + U16(kind) + QByteArray(12, '\0'));
}
QByteArray Eof() { return Record(0x000A, {}); }

// A BIFF8 workbook stream: globals (given records), one sheet named 账表.
QByteArray Biff8Stream(const QByteArray& globals, const QByteArray& sheetRecords) {
  const QByteArray name =
      QByteArray(1, char(2)) + QByteArray(1, '\x01') + U16(0x8D26) + U16(0x8868);
  const QByteArray head = Bof(0x0600, 5) + Record(0x0042, U16(1200)) + globals;
  const QByteArray tail = Eof();
  const qsizetype sheetAt = head.size() + 4 + 6 + name.size() + tail.size();
  const QByteArray boundSheet = Record(0x0085, U32(quint32(sheetAt)) + QByteArray(2, '\0') + name);
  return head + boundSheet + tail + Bof(0x0600, 0x10) + sheetRecords + Eof();
}

QByteArray Xls(const QByteArray& stream) {
  return CompoundFileWith(QStringLiteral("Workbook"), stream).bytes;
}

QByteArray CellHead(int row, int column, int xf = 0) { return U16(row) + U16(column) + U16(xf); }

TEST(XlsReaderTest, ReadsSplitStringsAndPackedCells) {
  // The second shared string starts narrow and goes on wide after a CONTINUE.
  const QByteArray sst = Record(0x00FC, U32(2) + U32(2) + Text16(QStringLiteral("借方")) + U16(8) +
                                            QByteArray(1, '\0') + QByteArray("ABCDEF")) +
                         Record(0x003C, QByteArray(1, '\x01') + U16(0x6C49) + U16(0x5B57));
  const quint32 rkInteger = (5u << 2) | 2;    // 5
  const quint32 rkCents = (12345u << 2) | 3;  // 123.45
  const quint32 rkDouble = 0x3FE00000u;       // 0.5, high half of the double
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
  EXPECT_EQ(s.merges(), (std::vector<Range>{{0, 4, 2, 5}}));
}

TEST(XlsReaderTest, ReadsValuesOfExcel95Workbooks) {
  const QByteArray sheetName = QByteArray::fromHex("d4c2b1a8");  // 月报 in the GBK code page
  const QByteArray head = Bof(0x0500, 5) + Record(0x0042, U16(936));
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
  const QByteArray stream = Biff8Stream({}, sheet);  // a little over two sectors
  ASSERT_TRUE(ReadWorkbookBytes(Xls(stream)).ok());

  CompoundLayout loop = CompoundFileWith(QStringLiteral("Workbook"), stream);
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
  recordTooLong.replace(2, 2, U16(60000));  // the first record claims more than the stream holds
  QByteArray manyFatSectors = Xls(stream);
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

// Cut or scrambled corpus files end in an error or a workbook, never a crash or a hang.
TEST(XlsReaderTest, SurvivesCutAndScrambledFiles) {
  SKIP_WITHOUT_TEST_DATA("xls-corpus");
  const QDir dir(testsupport::TestDataPath("xls-corpus"));
  for (const QString& name : dir.entryList({QStringLiteral("*.xls")}, QDir::Files)) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    for (qsizetype cut = 0; cut < bytes.size(); cut += 509)
      (void)ReadWorkbookBytes(bytes.left(cut));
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
