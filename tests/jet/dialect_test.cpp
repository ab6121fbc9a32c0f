// Every statement form the program sends, run on a small written database of
// both editions' tables and the tool's own, compared row by row.
#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>

#include "jet/connection.h"
#include "jet/jet_store.h"
#include "jet/jet_writer.h"
#include "jet/tool_database_schema.h"
#include "text/sql_text.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << s.toStdString(); }

namespace jet {
namespace {

using Row = std::vector<QVariant>;

// Builds a TableData with its columns and rows moved in; each row's cells are matched to the
// columns by position, so every row needs one cell per column in the same order.
TableData table(const QString& name, std::vector<ColumnDef> columns, std::vector<Row> rows) {
  return {name, std::move(columns), std::move(rows)};
}

// Date cell helper: wraps a QDate in a QVariant with no time part, which the date cases below read
// back as yyyy-MM-dd.
QVariant d(int y, int m, int day) { return QDate(y, m, day); }

// Returns every table written to the test database: the older edition's tables (t_gakm, T_KMHZ,
// T_GAPD1, T_GAPD, T_PZLB and others), the newer edition's T_ZW_Pz, T_Pub_ZwKm and T_Pub_ZwKmType,
// and then the tool's own tables.
std::vector<TableData> books() {
  // Text columns default to a size of 50; the summary columns pass 100 and short code columns pass
  // smaller sizes.
  auto t = [&](const char* name, int size = 50) { return ColumnDef{name, ColumnType::Text, size}; };
  auto dbl = [](const char* name) { return ColumnDef{name, ColumnType::Double}; };
  auto lng = [](const char* name) { return ColumnDef{name, ColumnType::Long}; };
  auto date = [](const char* name) { return ColumnDef{name, ColumnType::DateTime}; };

  // T_KMHZ is laid out as code, direction, opening balance, then F_JHJ1..F_JHJ12 and
  // F_DHJ1..F_DHJ12, which makes 27 columns in all.
  std::vector<ColumnDef> kmhz = {t("F_KMH"), t("F_NCFH"), dbl("F_NCY")};
  for (int m = 1; m <= 12; ++m)
    kmhz.push_back({QStringLiteral("F_JHJ%1").arg(m), ColumnType::Double});
  for (int m = 1; m <= 12; ++m)
    kmhz.push_back({QStringLiteral("F_DHJ%1").arg(m), ColumnType::Double});
  // Fills only months 1 and 2 of each series and zeros months 3 to 12, so each row has 3 + 12 + 12
  // = 27 cells and matches kmhz. For example, the "101" row gets F_JHJ1=100, F_JHJ2=200, F_DHJ1=50
  // and F_DHJ2=25, which the F_JHJ1 + F_JHJ2 case expects as "300|75".
  auto kmhzRow = [](const char* code, const char* dir, double opening, double j1, double j2,
                    double d1, double d2) {
    Row r = {code, dir, opening, j1, j2};
    for (int m = 3; m <= 12; ++m) r.push_back(0.0);
    r.push_back(d1);
    r.push_back(d2);
    for (int m = 3; m <= 12; ++m) r.push_back(0.0);
    return r;
  };

  // Some rows exist for particular cases. T_GAPD1 summaries hold %, _ and single quotes for the
  // quoting test. T_ZW_Pz has rows with F_hao 0 and NULL and no date, for the opening-balance
  // sums. T_Tz2 repeats a row for the distinct case, and T_GZRZ stores times as fractions of a
  // day.
  std::vector<TableData> tables = {
      table("t_gakm", {t("F_KMH"), t("F_KMM"), lng("F_KMJS"), t("F_KMLXDM")},
            {{"101", "银行存款", 1, "1"},
             {"10101", "工商银行", 2, "1"},
             {"10102", "农业银行", 2, "1"},
             {"201", "应付账款", 1, "2"},
             {"501", "支出", 1, "5"},
             {"5012010101", "公共支出", 4, "5"}}),
      table("T_KMHZ", kmhz,
            {kmhzRow("101", "借", 1000, 100, 200, 50, 25),
             kmhzRow("10101", "借", 600, 100, 200, 0, 25), kmhzRow("201", "贷", -30, 0, 0, 30, 0)}),
      table("T_GAPD1",
            {t("F_KMH"), date("F_FDATE"), t("F_ZH"), lng("F_XH"), t("f_zy", 100), dbl("F_JIE"),
             dbl("F_DAI")},
            {{"10101", d(2013, 1, 5), "2013010001", 1, "提现", 100.0, 0.0},
             {"10102", d(2013, 1, 31), "2013010002", 1, "付款 50%_off", 0.0, 30.0},
             {"10101", d(2013, 2, 1), "2013020001", 2, "收到拨款", 200.0, 0.0},
             {"10101", d(2013, 2, 1), "2013020001", 1, "收到'拨款'", 0.0, 25.0},
             {"201", d(2013, 3, 1), "2013030001", 1, "Refund", 0.0, 5.0}}),
      table("T_GAPD", {t("F_ZH"), t("F_ZI")}, {{"2013010001", "1"}, {"2013010002", "2"}}),
      table("T_PZLB", {t("F_LBH"), t("F_PZLB"), {"F_xuanze", ColumnType::YesNo}},
            {{"1", "收", true}, {"1", "旧收", false}, {"2", "付", true}}),
      table("T_ZW_Pz",
            {t("F_qj", 2), lng("F_hao"), lng("F_sxh"), date("F_Date"), t("F_Zy", 100), t("F_kmbm"),
             dbl("F_jfje"), dbl("F_dfje"), t("F_zimc")},
            {{"01", 0, 1, QVariant(), "期初数", "1001", 500.0, 0.0, "记"},
             {"01", QVariant(), 2, QVariant(), "上年结转", "1002", 70.0, 0.0, "记"},
             {"01", 1, 1, d(2013, 1, 10), "取现", "100101", 40.0, 0.0, "记"},
             {"02", 2, 1, d(2013, 2, 5), "报销", "100101", 0.0, 15.0, "记"},
             {"02", 2, 2, d(2013, 2, 5), "报销", "1122001", 15.0, 0.0, "记"},
             {"03", 12345, 1, d(2013, 3, 1), "收款", "1122002", 0.0, 8.0, "记"}}),
      table("T_Pub_ZwKm", {t("F_bm"), t("F_mc"), lng("F_js"), t("F_Kmlx")},
            {{"1001", "库存现金", 1, "1"},
             {"100101", "人民币", 2, "1"},
             {"1122", "应收账款", 1, "1"}}),
      table("T_Pub_ZwKmType", {t("F_bm", 1), lng("F_Fx")}, {{"1", 0}, {"2", 2}}),
      table("T_TZ", {t("F_TZH", 3), t("F_TZM")}, {{"001", "机关账"}, {"002", "基金账"}}),
      table("T_Tz2", {t("f_id"), t("f_name")}, {{"2", "乙"}, {"1", "甲"}, {"1", "甲"}}),
      table("T_GZRZ",
            {t("F_YH"), t("F_CZNR", 100), t("F_JQM"), date("F_JRDATE"), date("F_JRTIME"),
             date("F_TCDATE"), date("F_TCTIME")},
            {{"张", "登录", "PC1", d(2013, 5, 6), 0.5, d(2013, 5, 6), 0.75},
             {"李", "记账", "PC2", d(2013, 5, 7), 0.25, QVariant(), QVariant()}}),
      table("T_dwk", {t("F_dwh"), t("F_dwm"), t("F_dwkhh"), t("F_dwzhh")},
            {{"02", "乙单位", "农行", "622"}, {"01", "甲单位", "工行", "955"}}),
      table("T_bkpz", {t("F_bh"), t("F_year"), t("F_xgdwbm"), dbl("F_je")},
            {{"0001", "2013", "110101", 10.0},
             {"0002", "2013", "110101", 5.5},
             {"0003", "2013", "110102", 1.0}}),
  };
  // The tool tables go after all the book tables, and the next line depends on that order.
  for (TableData& tool : ToolDatabaseTables()) tables.push_back(std::move(tool));
  // Fills the table three from the end of the list by position, so it depends on the order of
  // ToolDatabaseTables(). The cases read these rows from 公式. The case ordered by 编号 expects 2 for
  // the second row even though its first cell is left null here.
  tables[tables.size() - 3].rows = {{QVariant(), "货币资金", "1001,1002", "资产负债表", "借方"},
                                    {QVariant(), "营业收入", "5001", "利润表", "贷方"}};
  return tables;
}

// One database file is shared by the whole suite, and each test opens its own connection to it.
class DialectTest : public ::testing::Test {
 protected:
  // Writes the database once for all tests. dir_ is allocated on the heap so the temporary
  // directory lives until TearDownTestSuite. If the write fails, the ASSERT returns early and
  // every later open fails.
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir;
    path_ = dir_->filePath("books.mdb");
    QString error;
    ASSERT_TRUE(WriteDatabase(path_, books(), &error)) << error.toStdString();
  }
  static void TearDownTestSuite() {
    // Clears JetStore's cache before the directory holding the file is deleted.
    JetStore::clearCache();
    delete dir_;
  }
  void SetUp() override {
    // A failed open stops only the current test, with the connection's error in the message.
    ASSERT_TRUE(connection_.open(path_)) << connection_.lastError().toStdString();
  }

  // The whole result as "a|b;c|d", read as text by position.
  QString run(const QString& sql) {
    // If the statement fails to open, this returns "ERROR: " plus the message, so a failing case
    // shows the error in place of rows. A statement with no rows gives "", and so does one row
    // holding a single empty cell; cases expecting "" do not tell the two apart.
    RecordSet records(connection_);
    if (!records.open(sql)) return "ERROR: " + records.lastError();
    QStringList rows;
    records.first();
    // Starts from first() and advances with next() in the loop's increment, reading exactly
    // recordCount() rows.
    for (int r = 0; r < records.recordCount(); ++r, records.next()) {
      QStringList cells;
      // Cells are read as text by column position, so the expected values for select * follow the
      // column order given in books().
      for (int c = 0; c < records.fieldCount(); ++c) cells << records.text(c);
      rows << cells.join('|');
    }
    return rows.join(';');
  }

  static QTemporaryDir* dir_;
  static QString path_;
  Connection connection_;
};
QTemporaryDir* DialectTest::dir_ = nullptr;
QString DialectTest::path_;

// Both strings are UTF-8 and are converted with QString::fromUtf8 before use.
struct Case {
  const char* sql;
  const char* expected;
};

TEST_F(DialectTest, EveryStatementFormGivesItsRows) {
  // Expected texts are what run() produces. Numbers print without trailing zeros (500, 15.5),
  // dates print as yyyy-MM-dd, and time-only values print as times: F_JRTIME 0.5 gives 12:00:00
  // and 0.25 gives 06:00:00. Several statements keep forms such as "F_hao=0and", "like'%款%'", a
  // double space, bracketed names, and a double-quoted literal ending in a semicolon.
  const Case cases[] = {
      {"select * from tbl_system order by 编号", "1|401|405|501|505"},
      {"select F_KMH,F_KMM from t_gakm order by F_KMH",
       "101|银行存款;10101|工商银行;10102|农业银行;201|应付账款;501|支出;5012010101|公共支出"},
      {"select F_KMH,F_KMM from t_gakm where F_KMH like '101%' order by F_KMH",
       "101|银行存款;10101|工商银行;10102|农业银行"},
      {"select f_kmh,f_kmm from T_GAKM where f_kmh like '101%' order by f_kmh",
       "101|银行存款;10101|工商银行;10102|农业银行"},
      {"select F_KMH,F_KMM from t_gakm where (F_KMH like '%01%' or F_KMM like '%支出%') order by "
       "F_KMH",
       "101|银行存款;10101|工商银行;10102|农业银行;201|应付账款;501|支出;5012010101|公共支出"},
      {"select F_KMH,F_KMM from t_gakm where (F_KMH like '%银行%' or F_KMM like '%银行%') order by "
       "F_KMH",
       "101|银行存款;10101|工商银行;10102|农业银行"},
      {"select F_KMH from t_gakm where F_KMH='101' order by F_KMH", "101"},
      {"select * from t_gakm where (F_KMH like '1%' or F_KMH like '5%') order by F_KMH",
       "101|银行存款|1|1;10101|工商银行|2|1;10102|农业银行|2|1;501|支出|1|5;5012010101|公共支出|4|"
       "5"},
      {"select F_JHJ1,F_DHJ1 from T_KMHZ where F_KMH='101' order by F_KMH", "100|50"},
      {"select F_JHJ1 + F_JHJ2,F_DHJ1 + F_DHJ2 from T_KMHZ where F_KMH='101' order by F_KMH",
       "300|75"},
      {"select F_NCFH, F_NCY from T_KMHZ where F_KMH like '20%' order by F_KMH", "贷|-30"},
      // Dates: a literal is midnight; leading zeros do not matter; equal bounds give one day.
      {"select F_ZH from T_GAPD1 where F_KMH like '101%' and F_FDATE between #2013-1-1# and "
       "#2013-1-31# order by F_FDATE,F_ZH,F_XH",
       "2013010001;2013010002"},
      {"select F_ZH,F_XH from T_GAPD1 where F_FDATE between #2013-02-01# and #2013-2-1# order by "
       "F_FDATE,F_ZH,F_XH",
       "2013020001|1;2013020001|2"},
      {"select F_FDATE from T_GAPD1 where F_ZH='2013010002'", "2013-01-31"},
      {"select F_ZH from T_GAPD1 where F_FDATE between #2013-1-1# and #2013-3-31# and f_zy "
       "like'%拨款%' order by F_FDATE",
       "2013020001;2013020001"},
      {"select F_ZH from T_GAPD1 where F_FDATE between #2013-1-1# and #2013-3-31# and F_KMH "
       "like'2%' order by F_FDATE",
       "2013030001"},
      {"select F_KMH from T_GAPD1 where F_FDATE between #2013-1-1# and #2013-3-31#  order by "
       "F_FDATE,F_ZH,F_XH",
       "10101;10102;10101;10101;201"},
      {"select F_ZI from T_GAPD where F_ZH='2013010001'", "1"},
      {"select F_PZLB from T_PZLB where F_xuanze=-1 and F_LBH='1'", "收"},
      // Texts compare without regard to case, with <, >, <> on texts and numbers.
      {"select F_KMH from T_GAPD1 where f_zy='refund'", "201"},
      {"select F_KMH from t_gakm where F_KMH>'2' and F_KMH<>'501' order by F_KMH",
       "201;5012010101"},
      {"select F_KMH from t_gakm where F_KMJS>=2 and F_KMJS<=3 order by F_KMH desc", "10102;10101"},
      {"select F_KMH from t_gakm where F_KMJS>2", "5012010101"},
      // The newer edition's sums, prefixes and periods.
      {"select * from T_Pub_ZwKmType where F_bm='2'", "2|2"},
      {"select count(F_jfje) from T_ZW_Pz where F_Zy='期初数' and F_kmbm like '1001%'", "1"},
      {"select sum(F_jfje)-sum(F_dfje) as 金额 from T_ZW_Pz where (F_hao=0 or F_Zy='期初数') and "
       "F_kmbm like '1001%'",
       "500"},
      {"select sum(F_jfje)-sum(F_dfje) as 金额 from T_ZW_Pz where (F_hao is null) and F_kmbm like "
       "'1002%'",
       "70"},
      {"select sum(F_jfje)-sum(F_dfje) as 金额 from T_ZW_Pz where (F_hao is null) and F_kmbm like "
       "'9%'",
       ""},
      {"select F_sxh,F_Zy from T_ZW_Pz where F_hao>0 and F_kmbm like '1%' and F_QJ='02' order by "
       "F_Date,F_hao,F_sxh",
       "1|报销;2|报销"},
      {"select sum(F_jfje),sum(F_dfje) from T_ZW_Pz where F_hao>=1 and F_kmbm like '1001%' and "
       "(F_qj='01' or F_qj='02')",
       "40|15"},
      {"select sum(F_jfje) as 借方金额,sum(F_dfje) as 贷方金额 from T_ZW_Pz where F_hao=0and "
       "(F_kmbm like '1001%' or F_kmbm like '1002%') and (F_Date <=#2013-1-31# or F_Date is null)",
       "500|0"},
      {"select sum(F_jfje)-sum(F_dfje) as 金额 from T_ZW_Pz where  F_hao>=0and (F_kmbm like "
       "'1001%') and (F_Date <=#2013-2-5# or F_Date is null)",
       "525"},
      {"select sum(F_dfje)-sum(F_jfje) as 金额 from T_ZW_Pz  where F_hao>=0 and  F_kmbm='1122002'",
       "8"},
      {"select distinct F_kmbm from T_ZW_Pz where F_kmbm like'1122%'", "1122001;1122002"},
      {"select * from T_ZW_Pz where (F_qj='02' or F_qj='03') and F_Zy like'%款%' order by "
       "F_qj,F_hao,F_sxh",
       "03|12345|1|2013-03-01|收款|1122002|0|8|记"},
      {"select F_hao from T_ZW_Pz where (F_qj='03')  order by F_qj,F_hao,F_sxh", "12345"},
      {"select distinct f_id,f_name from T_Tz2 order by f_id", "1|甲;2|乙"},
      {"select * from T_TZ where F_TZH='002'  order by F_TZH", "002|基金账"},
      // The tool database.
      {"select 公式 from 公式 where 项目名称='货币资金'", "1001,1002"},
      {"select 公式,科目方向 from 公式 where 项目名称 like '%收入%'", "5001|贷方"},
      {"select 编号,项目名称 from 公式 where 报表名称='利润表' order by 编号", "2|营业收入"},
      {"select * from 科目对账表 where (科目编码='4011' or 科目编码 ='4051')", ""},
      // Appropriations, payees, work log.
      {"select distinct F_xgdwbm from T_bkpz where F_bh>='0001' and F_bh<='0003' and F_xgdwbm "
       "like'11%' order by F_xgdwbm",
       "110101;110102"},
      {"select sum(F_je) from T_bkpz where F_xgdwbm='110101' and F_year='2013'", "15.5"},
      {"select F_dwh,F_dwm,F_dwkhh,F_dwzhh from T_dwk order by F_dwh",
       "01|甲单位|工行|955;02|乙单位|农行|622"},
      {"select F_dwh from T_dwk where F_dwm like '%乙%' order by F_dwh", "02"},
      {"select F_YH,F_JRDATE,F_JRTIME,F_TCDATE from T_GZRZ order by "
       "F_JRDATE,F_JRTIME,F_TCDATE,F_TCTIME",
       "张|2013-05-06|12:00:00|2013-05-06;李|2013-05-07|06:00:00|"},
      {"SELECT [F_KMM] FROM [t_gakm] WHERE [F_KMH] = \"201\";", "应付账款"},
  };
  // EXPECT_EQ lets every case run and labels each failure with its SQL. Take the 525 case: the
  // 1001% rows with F_hao>=0 and a date on or before 2013-2-5 (or none) are the 500 opening and
  // the 40 debit and 15 credit on 100101, so 500 + 40 - 15 = 525. The NULL-F_hao row is left out.
  for (const Case& c : cases)
    EXPECT_EQ(run(QString::fromUtf8(c.sql)), QString::fromUtf8(c.expected)) << c.sql;
}

// Each statement must fail three ways: open() returns false, lastError() is non-empty, and
// recordCount() is zero. The list covers impossible dates, unknown tables and columns, iif, a
// stray parenthesis, a broken quote, a bracket pattern, like against a column, two statements, and
// drop.
TEST_F(DialectTest, StatementsItCannotRunAreErrors) {
  const char* const statements[] = {
      "select * from T_GAPD1 where F_FDATE between #2013-2-1# and #2013-2-30#",  // no such day
      "select * from T_GAPD1 where F_FDATE <= #2013-13-1#",
      "select * from 没有这个表",
      "select F_NOPE from t_gakm",
      "select iif(F_KMJS>1,1,0) from t_gakm",
      "select * from T_ZW_Pz) order by F_qj,F_hao,F_sxh",  // an empty period list
      "select * from t_gakm where F_KMM='a'b'",            // an unescaped quote
      "select * from t_gakm where F_KMH like '[1-5]%'",
      "select * from t_gakm where F_KMH like F_KMM",
      "select * from t_gakm; delete * from t_gakm",
      "drop table t_gakm",
  };
  for (const char* sql : statements) {
    // Each statement gets a fresh RecordSet, so no error or rows carry over from the previous one.
    RecordSet records(connection_);
    EXPECT_FALSE(records.open(QString::fromUtf8(sql))) << sql;
    EXPECT_FALSE(records.lastError().isEmpty()) << sql;
    EXPECT_EQ(records.recordCount(), 0) << sql;
  }
}

// Whatever a user types is spliced through the quoting helpers and must
// select exactly the rows holding that text, never more, never an error.
TEST_F(DialectTest, QuotedUserTextsMatchOnlyThemselves) {
  EXPECT_EQ(run("select F_ZH,F_XH from T_GAPD1 where f_zy=" + text::sqlQuote("收到'拨款'")),
            "2013020001|1");
  // With % and _ made literal, only "付款 50%_off" contains "50%_", so account 10102 is the single
  // match. Left as wildcards, they would match more rows.
  EXPECT_EQ(run("select F_KMH from T_GAPD1 where f_zy like '%" + text::likeLiteral("50%_") + "%'"),
            "10102");
  // Both 拨款 rows belong to 10101, so a single "10101" shows that only the summary with the quotes
  // matched.
  EXPECT_EQ(
      run("select F_KMH from T_GAPD1 where f_zy like '%" + text::likeLiteral("'拨款'") + "%'"),
      "10101");
  // None of these texts occurs in any F_KMM. Both the equality and the like forms must therefore
  // give "". Any leaked wildcard, a quote that ends the literal early, or a second statement would
  // yield rows or an "ERROR:" text.
  const QString hostile[] = {"%",         "_",          "'",   "''",
                             "[",         "]",          "[%]", "\\",
                             "' or ''='", "#2013-1-1#", "\"",  "%'; delete * from t_gakm; --"};
  for (const QString& h : hostile) {
    EXPECT_EQ(run("select F_KMH from t_gakm where F_KMM=" + text::sqlQuote(h)), "")
        << h.toStdString();
    EXPECT_EQ(run("select F_KMH from t_gakm where F_KMM like '%" + text::likeLiteral(h) + "%'"), "")
        << h.toStdString();
  }
  // Still six rows after the loop, so the delete text spliced in above did not remove anything.
  EXPECT_EQ(run("select count(*) from t_gakm"), "6");
}

}  // namespace
}  // namespace jet
