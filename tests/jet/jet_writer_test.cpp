// New Jet 4 files are checked with the independent reader's command-line
// tools: what they print must be exactly what was written.
#include "jet/jet_writer.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "jet/tool_database_schema.h"

namespace jet {
namespace {

// Starts the tool, waits up to a minute, and records a non-fatal failure showing the command line
// and its standard error when the exit code is not zero. Standard output is returned as UTF-8 even
// then, so the caller's own comparison still runs and shows what was printed.
QString RunTool(const QString& tool, const QStringList& args) {
  QProcess process;
  process.start(tool, args);
  process.waitForFinished(60000);
  EXPECT_EQ(process.exitCode(), 0)
      << tool.toStdString() << " " << args.join(' ').toStdString() << "\n"
      << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// "-0 N" prints each NULL as a bare N, and the date format drops fractions so dates compare as
// plain text. For example, a NULL autonumber field never appears as N, because the writer numbers
// it.
QString Export(const QString& file, const QString& table) {
  return RunTool("mdb-export", {"-0", "N", "-T", "%Y-%m-%d %H:%M:%S", file, table});
}

// The CREATE TABLE block of one table as the schema tool prints it.
QString SchemaOf(const QString& file, const QString& table) {
  const QString schema = RunTool("mdb-schema", {file});
  // The table's block runs from its header to the first ");" after it. With the header at 10 and
  // ");" at 50, mid(10, 50 + 2 - 10) takes 42 characters, ending with the ");". A table that is
  // not printed yields an empty string.
  const int start = schema.indexOf("CREATE TABLE [" + table + "]");
  if (start < 0) return {};
  return schema.mid(start, schema.indexOf(");", start) + 2 - start);
}

// One column of each ColumnType. The fourth field marks 编号 as autonumber, and the export shows
// NULLs there becoming the next number.
TableData EveryType() {
  TableData t;
  t.name = "凭证明细";
  t.columns = {{"编号", ColumnType::Long, 255, true},
               {"摘要", ColumnType::Text, 20},
               {"金额", ColumnType::Currency},
               {"日期", ColumnType::DateTime},
               {"记账", ColumnType::YesNo},
               {"备注", ColumnType::Memo},
               {"月", ColumnType::Byte},
               {"序号", ColumnType::Integer},
               {"数量", ColumnType::Double}};
  // Values come in other forms too: strings for currency and yes/no, and a day count (41305.5) for
  // a date, which reads back as noon on 2013-01-31. An explicit 10 in the autonumber column makes
  // the following NULL row 11. The memo texts of 400 and 9000 characters cover long variable data.
  t.rows = {
      {QVariant(), "现金 Cash", 1234.5, QDate(2013, 1, 31), true, "短备注", 1, -3, 0.25},
      {QVariant(), "", "-0.01", 41305.5, false, QString(400, QChar(0x8d26)), 12, 32767, -1e10},
      {10, QVariant(), QVariant(), QVariant(), QVariant(), QString(9000, 'x'), QVariant(),
       QVariant(), QVariant()},
      {QVariant(), "'引号\"", 0, QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58)), "true",
       QVariant(), 0, 0, 0},
  };
  return t;
}

class JetWriterTest : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

TEST_F(JetWriterTest, EveryColumnTypeReadsBackExactly) {
  const QString file = path("types.mdb");
  QString error;
  ASSERT_TRUE(WriteDatabase(file, {EveryType()}, &error)) << error.toStdString();

  // With "-1" each table name is printed on its own line.
  EXPECT_EQ(RunTool("mdb-tables", {"-1", file}), "凭证明细\n");
  // The reader prints a zero-length text like a NULL.
  const QString expected =
      "编号,摘要,金额,日期,记账,备注,月,序号,数量\n"
      "1,\"现金 Cash\",1234.5000,\"2013-01-31 00:00:00\",1,\"短备注\",1,-3,0.25\n"
      "2,N,-0.0100,\"2013-01-31 12:00:00\",0,\"" +
      QString(400, QChar(0x8d26)) +
      "\",12,32767,-10000000000\n"
      "10,N,N,N,0,\"" +
      QString(9000, 'x') +
      "\",N,N,N\n"
      "11,\"'引号\"\"\",0.0000,\"1999-12-31 23:59:58\",1,N,0,0,0\n";
  EXPECT_EQ(Export(file, "凭证明细").toStdString(), expected.toStdString());

  // The yes/no column comes out NOT NULL, which is why the NULL in the third row exports as 0. The
  // memo column is listed with the size the reader prints for it.
  EXPECT_EQ(SchemaOf(file, "凭证明细"),
            "CREATE TABLE [凭证明细]\n (\n"
            "\t[编号]\t\t\tLong Integer, \n"
            "\t[摘要]\t\t\tText (20), \n"
            "\t[金额]\t\t\tCurrency, \n"
            "\t[日期]\t\t\tDateTime, \n"
            "\t[记账]\t\t\tBoolean NOT NULL, \n"
            "\t[备注]\t\t\tMemo/Hyperlink (255), \n"
            "\t[月]\t\t\tByte, \n"
            "\t[序号]\t\t\tInteger, \n"
            "\t[数量]\t\t\tDouble\n"
            ");");
}

TEST_F(JetWriterTest, RowsWithoutVariableColumns) {
  // Such rows carry no offset table: only fixed values and the null mask.
  const QString file = path("fixed.mdb");
  // Two tables with only fixed-size columns. A NULL Long or Double exports as N, while a NULL
  // yes/no reads back as 0 and the string "yes" as 1.
  ASSERT_TRUE(WriteDatabase(file,
                            {{"nums",
                              {{"a", ColumnType::Long}, {"b", ColumnType::Double}},
                              {{1, 2.5}, {QVariant(), -1}, {3, QVariant()}}},
                             {"flags",
                              {{"x", ColumnType::YesNo}, {"y", ColumnType::YesNo}},
                              {{true, false}, {QVariant(), "yes"}}}},
                            nullptr));
  EXPECT_EQ(Export(file, "nums"), "a,b\n1,2.5\nN,-1\n3,N\n");
  EXPECT_EQ(Export(file, "flags"), "x,y\n1,0\n0,1\n");
}

TEST_F(JetWriterTest, LargeAndWideTablesSpanManyPages) {
  // Enough rows that the usage map needs bitmap pages, and enough columns
  // that the definition continues on a second page.
  TableData lines;
  lines.name = "T_lines";
  lines.columns = {{"id", ColumnType::Long}, {"text", ColumnType::Text, 100}};
  for (int i = 0; i < 40000; ++i) lines.rows.push_back({i, QString("line %1 ").arg(i).repeated(4)});
  TableData wide;
  wide.name = "T_wide";
  for (int c = 0; c < 200; ++c)
    wide.columns.push_back({QString("column_%1").arg(c), ColumnType::Text, 10});
  std::vector<QVariant> row;
  for (int c = 0; c < 200; ++c) row.push_back(QString::number(c));
  wide.rows = {row, row};
  TableData empty{"T_empty", {{"a", ColumnType::Text, 5}}, {}};

  const QString file = path("large.mdb");
  QString error;
  ASSERT_TRUE(WriteDatabase(file, {lines, wide, empty}, &error)) << error.toStdString();
  // More than 600 pages of 4096 bytes.
  EXPECT_GT(QFileInfo(file).size(), 600 * 4096);

  const QStringList exported = Export(file, "T_lines").split('\n', Qt::SkipEmptyParts);
  // One header line plus 40000 rows. SkipEmptyParts drops the empty piece after the final newline.
  ASSERT_EQ(exported.size(), 40001);
  EXPECT_EQ(exported[1], "0,\"" + QString("line 0 ").repeated(4) + "\"");
  EXPECT_EQ(exported[40000], "39999,\"" + QString("line 39999 ").repeated(4) + "\"");

  const QStringList wideRows = Export(file, "T_wide").split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(wideRows.size(), 3);
  EXPECT_TRUE(wideRows[0].endsWith("column_198,column_199"));
  EXPECT_TRUE(wideRows[2].endsWith("\"198\",\"199\""));
  // A table with no rows still exports its header line.
  EXPECT_EQ(Export(file, "T_empty"), "a\n");
}

// Writes over an existing good file. Every refused case must give a message, leave the file's
// bytes as they were, and leave no other file in the folder.
TEST_F(JetWriterTest, BadInputIsRefusedAndLeavesTheOldFile) {
  const QString file = path("keep.mdb");
  ASSERT_TRUE(WriteDatabase(file, {EveryType()}, nullptr));
  QFile original(file);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray before = original.readAll();
  original.close();

  auto withRow = [](std::vector<QVariant> values) {
    // Long column n and Text(3) column s, with one row of the given values.
    TableData t{"t", {{"n", ColumnType::Long}, {"s", ColumnType::Text, 3}}, {std::move(values)}};
    return t;
  };
  // Ten columns each filled to 255 non-ASCII characters, which together make a row longer than one
  // page holds.
  auto wideRow = [] {
    TableData t{"t", {}, {{}}};
    for (int c = 0; c < 10; ++c) {
      t.columns.push_back({QString("c%1").arg(c), ColumnType::Text, 255});
      t.rows[0].push_back(QString(255, QChar(0x8d26)));
    }
    return t;
  };
  const struct {
    const char* what;
    std::vector<TableData> tables;
  } cases[] = {
      {"too few values", {withRow({1})}},
      {"text longer than the column", {withRow({1, "abcd"})}},
      {"number that is not one", {withRow({"12x", "a"})}},
      {"number out of range", {withRow({1e12, "a"})}},
      {"duplicate table names", {withRow({1, "a"}), withRow({2, "b"})}},
      {"duplicate column names",
       {TableData{"t", {{"a", ColumnType::Long}, {"A", ColumnType::Long}}, {}}}},
      {"name with a bracket", {TableData{"t[1]", {{"a", ColumnType::Long}}, {}}}},
      {"system table name", {TableData{"MSysObjects", {{"a", ColumnType::Long}}, {}}}},
      {"text size zero", {TableData{"t", {{"a", ColumnType::Text, 0}}, {}}}},
      {"autonumber on text", {TableData{"t", {{"a", ColumnType::Text, 5, true}}, {}}}},
      {"row longer than a page", {wideRow()}},
  };
  for (const auto& c : cases) {
    QString error;
    // Every case targets the same path, so a refusal must never truncate or replace it.
    EXPECT_FALSE(WriteDatabase(file, c.tables, &error)) << c.what;
    EXPECT_FALSE(error.isEmpty()) << c.what;
  }
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  EXPECT_EQ(original.readAll(), before);
  // No temporary or partial file may be left beside the original.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"keep.mdb"});
}

TEST_F(JetWriterTest, ToolDatabaseHoldsItsTablesAndThePrefixRow) {
  const QString file = path("data.mdb");
  QString error;
  ASSERT_TRUE(WriteToolDatabase(file, &error)) << error.toStdString();
  // Five tables in this order. tbl_system holds a single row with the prefixes 401, 405, 501 and
  // 505.
  EXPECT_EQ(RunTool("mdb-tables", {"-1", file}),
            "tbl_system\n科目对账表\n公式\ntbl_czsr\ntbl_jbsj\n");
  EXPECT_EQ(Export(file, "tbl_system"),
            "编号,会计账公共收入科目前缀,会计账基金收入科目前缀,会计账公共支出科目前缀,"
            "会计账基金支出科目前缀\n1,\"401\",\"405\",\"501\",\"505\"\n");
  EXPECT_EQ(Export(file, "科目对账表"),
            "科目编码,科目名称,期初余额借方,期初余额贷方,期初余额,本期借方,本期贷方,本月借方,"
            "本月贷方,本月金额,期末余额借方,期末余额贷方,本月累计金额,截止月份\n");
  EXPECT_EQ(Export(file, "公式"), "编号,项目名称,公式,报表名称,科目方向\n");

  // Passing std::nullopt writes tbl_system without its row, so only the header line is exported.
  ASSERT_TRUE(WriteToolDatabase(file, &error, std::nullopt)) << error.toStdString();
  EXPECT_EQ(Export(file, "tbl_system").count('\n'), 1);
}

// The build writes the tool database to a staging folder and copies it
// beside the program only where none is there: a rebuild never resets the
// user's prefixes, reconciliation rows and formulas.
TEST_F(JetWriterTest, BuildPlacesTheToolDatabaseOnlyWhereNoneIs) {
  // ORVESSA_BINARY_DIR and ORVESSA_SOURCE_DIR are fixed at build time. The staged file must carry
  // the default prefix row.
  const QString staged = QString(ORVESSA_BINARY_DIR) + "/staged/Template/data.mdb";
  ASSERT_TRUE(QFileInfo::exists(staged));
  EXPECT_TRUE(Export(staged, "tbl_system").endsWith("1,\"401\",\"405\",\"501\",\"505\"\n"));
  EXPECT_TRUE(QFileInfo::exists(QString(ORVESSA_BINARY_DIR) + "/bin/Template/data.mdb"));

  // The build's copy step, on a run directory with the user's file and on
  // one without.
  auto place = [&](const QString& target) {
    QProcess cmake;
    // Runs the copy script in cmake's script mode, with its source and target passed as -D
    // definitions, the way the build runs it.
    cmake.start("cmake", {"-DSOURCE=" + staged, "-DTARGET=" + target, "-P",
                          QString(ORVESSA_SOURCE_DIR) + "/Template/copy_if_missing.cmake"});
    cmake.waitForFinished(60000);
    EXPECT_EQ(cmake.exitCode(), 0) << cmake.readAllStandardError().toStdString();
  };
  auto bytes = [](const QString& file) {
    QFile f(file);
    // An unreadable or missing file gives an empty array, so a copy that did not happen fails the
    // comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QString live = path("run/Template/data.mdb");
  QDir().mkpath(path("run/Template"));
  // A user's file with its own prefixes, so it differs from the staged one. Placing must leave it
  // byte for byte.
  ASSERT_TRUE(WriteToolDatabase(live, nullptr, AccountPrefixes{"4011", "4051", "5011", "5051"}));
  const QByteArray users = bytes(live);
  place(live);
  EXPECT_EQ(bytes(live), users);
  // The folder of this target does not exist beforehand. After placing, the file must equal the
  // staged one exactly.
  const QString fresh = path("new/Template/data.mdb");
  place(fresh);
  EXPECT_EQ(bytes(fresh), bytes(staged));
}

}  // namespace
}  // namespace jet
