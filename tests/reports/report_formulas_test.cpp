#include "reports/report_formulas.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "jet/connection.h"
#include "support/fixtures.h"

namespace reports {
namespace {

class ReportFormulasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath("data.mdb");
    ASSERT_TRUE(
        fixtures::ToolDatabase()
            .formula({{"项目名称", "货币资金"}, {"公式", "1001"}, {"报表名称", "资产负债表"}})
            .formula({{"项目名称", "营业收入"},
                      {"公式", "6001"},
                      {"报表名称", "利润表"},
                      {"科目方向", "贷方"}})
            .write(path));
    ASSERT_TRUE(tool.openToolDatabase(path));
  }

  // What the file holds after the save, read by an independent reader.
  std::vector<QStringList> Stored() {
    const auto table = fixtures::ExportTable(path, "公式");
    EXPECT_TRUE(table.has_value());
    std::vector<QStringList> rows;
    if (!table) return rows;
    const QStringList header = (*table)[0];
    for (size_t i = 1; i < table->size(); ++i) {
      const QStringList& r = (*table)[i];
      rows.push_back({r[header.indexOf("项目名称")], r[header.indexOf("公式")],
                      r[header.indexOf("报表名称")], r[header.indexOf("科目方向")]});
    }
    return rows;
  }

  QTemporaryDir dir;
  QString path;
  jet::Connection tool;
};

TEST_F(ReportFormulasTest, SaveReplacesOnlyTheReportsRowsWithoutBlanksAndInOrder) {
  const std::vector<FormulaRow> rows = {
      {"应收 账款", "1122, 1123", "ignored", "借 方"},
      {"", "1001", "", ""},             // no item: skipped
      {"   ", "1601", "", ""},          // only blanks: stored with an empty name
      {"股东's 权益", "3001", "", ""},  // an apostrophe is data, not statement
      {"存货", "1403", "", ""},
  };
  std::vector<FormulaRow> expected = {{"应收账款", "1122,1123", "资产负债表", "借方"},
                                      {"", "1601", "资产负债表", ""},
                                      {"股东's权益", "3001", "资产负债表", ""},
                                      {"存货", "1403", "资产负债表", ""}};
  QString error;
  // Twice: each save deletes the report's rows first.
  ASSERT_TRUE(SaveReportFormulas(tool, ReportType::BalanceSheet, rows, &error))
      << error.toStdString();
  ASSERT_TRUE(SaveReportFormulas(tool, ReportType::BalanceSheet, rows, &error))
      << error.toStdString();

  const auto loaded = LoadReportFormulas(tool, ReportType::BalanceSheet);
  ASSERT_EQ(loaded.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(loaded[i].item, expected[i].item) << i;
    EXPECT_EQ(loaded[i].formula, expected[i].formula) << i;
    EXPECT_EQ(loaded[i].report, expected[i].report) << i;
    EXPECT_EQ(loaded[i].side, expected[i].side) << i;
  }
  // On disk: the income statement's row untouched, the old balance-sheet row gone.
  tool.close();
  const auto stored = Stored();
  ASSERT_EQ(stored.size(), 5u);
  EXPECT_EQ(stored[0], (QStringList{"营业收入", "6001", "利润表", "贷方"}));
  EXPECT_EQ(stored[1], (QStringList{"应收账款", "1122,1123", "资产负债表", "借方"}));
  EXPECT_EQ(stored[4], (QStringList{"存货", "1403", "资产负债表", ""}));
}

TEST_F(ReportFormulasTest, CashFlowRowsAreReplacedNotDuplicated) {
  const std::vector<FormulaRow> rows = {{"经营活动", "1001", "", ""}};
  ASSERT_TRUE(SaveReportFormulas(tool, ReportType::CashFlow, rows));
  ASSERT_TRUE(SaveReportFormulas(tool, ReportType::CashFlow, rows));
  const auto loaded = LoadReportFormulas(tool, ReportType::CashFlow);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].report, "现金流量表");
  EXPECT_EQ(LoadReportFormulas(tool, ReportType::IncomeStatement).size(), 1u);
}

TEST_F(ReportFormulasTest, FailedSaveKeepsTheRows) {
  jet::Connection closed;
  QString error;
  EXPECT_FALSE(SaveReportFormulas(closed, ReportType::BalanceSheet, {{"x", "1", "", ""}}, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(LoadReportFormulas(closed, ReportType::BalanceSheet).empty());

  // The file cannot be replaced (a folder with content stands at its path):
  // the save fails and the rows stay as they were.
  ASSERT_EQ(LoadReportFormulas(tool, ReportType::BalanceSheet).size(), 1u);
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QDir().mkpath(path + "/blocked"));
  EXPECT_FALSE(SaveReportFormulas(tool, ReportType::BalanceSheet, {{"x", "1", "", ""}}, &error));
  const auto loaded = LoadReportFormulas(tool, ReportType::BalanceSheet);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].item, "货币资金");
}

TEST(AccountPrefixClause, PrefixesBecomeOneBracketedCondition) {
  const std::pair<const char*, const char*> cases[] = {
      {"1001", "and (F_kmbm like '1001%')"},
      {"1001,1002", "and (F_kmbm like '1001%' or F_kmbm like '1002%')"},
      // An empty piece is no prefix: it would match every account.
      {"5051,", "and (F_kmbm like '5051%')"},
      {",5051,,", "and (F_kmbm like '5051%')"},
      // The full-width comma separates; blanks of either width are dropped.
      {"5001，5051", "and (F_kmbm like '5001%' or F_kmbm like '5051%')"},
      {" 5001 ，　5051", "and (F_kmbm like '5001%' or F_kmbm like '5051%')"},
      {",，", ""},
      {"", ""},
      // A stray quote cannot end the literal.
      {"10'01", "and (F_kmbm like '10''01%')"},
  };
  for (const auto& [formula, clause] : cases)
    EXPECT_EQ(AccountPrefixClause(QString::fromUtf8(formula)), QString::fromUtf8(clause))
        << formula;
  EXPECT_EQ(WithoutBlanks("货币　资金 "), "货币资金");
}

TEST_F(ReportFormulasTest, OnlyAccountCodesAndSeparatorsAreSaved) {
  struct Case {
    const char* formula;
    const char* offending;
  } refused[] = {{"5001;5051", ";"}, {"5001、5051", "、"}, {"１００１", "１"}, {"1001a", "a"}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.formula);
    const std::vector<FormulaRow> rows = {{"货币资金", "1001", "", ""},
                                          {"", "junk", "", ""},  // not saved, not checked
                                          {"存货", QString::fromUtf8(c.formula), "", "借方"}};
    const QString problem = CheckReportFormulas(rows, ReportType::BalanceSheet);
    EXPECT_TRUE(problem.startsWith("第3行“存货”")) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QStringLiteral("“%1”").arg(QString::fromUtf8(c.offending))))
        << problem.toStdString();
    QString error;
    EXPECT_FALSE(SaveReportFormulas(tool, ReportType::BalanceSheet, rows, &error));
    EXPECT_EQ(error, problem);
    // Nothing saved half-way: the earlier row stays.
    const auto loaded = LoadReportFormulas(tool, ReportType::BalanceSheet);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].formula, "1001");
  }

  // Separators of both widths, blanks and empty pieces are accepted and
  // stored as the plain comma-separated list.
  const std::vector<FormulaRow> rows = {
      {"货币资金", "1001，1002,", "", ""}, {"存货", ",，", "", ""}, {"固定　资产", "", "", ""}};
  EXPECT_TRUE(CheckReportFormulas(rows, ReportType::BalanceSheet).isEmpty());
  ASSERT_TRUE(SaveReportFormulas(tool, ReportType::BalanceSheet, rows));
  const auto loaded = LoadReportFormulas(tool, ReportType::BalanceSheet);
  ASSERT_EQ(loaded.size(), 3u);
  EXPECT_EQ(loaded[0].formula, "1001,1002");
  EXPECT_EQ(loaded[1].formula, "");
  EXPECT_EQ(loaded[2].item, "固定资产");
}

// The short side words are stored as the long ones the fill reads; any
// other side is refused naming its row, and the table keeps its rows.
TEST_F(ReportFormulasTest, SidesAreStoredAsTheFillReadsThem) {
  struct Case {
    const char* side;
    const char* stored;  // nullptr: refused
  } cases[] = {{"借", "借方"},    {"贷", "贷方"},    {"借 方", "借方"}, {"贷方", "贷方"},
               {"借贷", nullptr}, {"收入", nullptr}, {"", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    const std::vector<FormulaRow> rows = {{"营业成本", "6401", "", "借方"},
                                          {"营业收入", "6001", "", QString::fromUtf8(c.side)}};
    QString error;
    const bool saved = SaveReportFormulas(tool, ReportType::IncomeStatement, rows, &error);
    const auto loaded = LoadReportFormulas(tool, ReportType::IncomeStatement);
    if (c.stored) {
      ASSERT_TRUE(saved) << error.toStdString();
      ASSERT_EQ(loaded.size(), 2u);
      EXPECT_EQ(loaded[1].side, QString::fromUtf8(c.stored));
    } else {
      EXPECT_FALSE(saved);
      EXPECT_TRUE(error.startsWith("第2行“营业收入”的科目方向")) << error.toStdString();
      ASSERT_FALSE(loaded.empty());
      EXPECT_EQ(loaded.back().item, "营业收入");
    }
  }
  // The balance sheet reads no side: an empty one is fine there, as is an
  // income-statement item without a formula; a wrong word is refused anywhere.
  EXPECT_TRUE(CheckReportFormulas({{"存货", "1403", "", ""}}, ReportType::BalanceSheet).isEmpty());
  EXPECT_TRUE(CheckReportFormulas({{"合计", "", "", ""}}, ReportType::IncomeStatement).isEmpty());
  EXPECT_FALSE(
      CheckReportFormulas({{"存货", "1403", "", "左"}}, ReportType::BalanceSheet).isEmpty());
}

}  // namespace
}  // namespace reports
