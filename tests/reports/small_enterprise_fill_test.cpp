/*
 * Checks the small-enterprise fills cell by cell against a known ledger. The fixture writes one
 * account set with a 2013 year of openings and five vouchers. It also writes a tool database of
 * item formulas keyed by report name and, for the income statement, by side, and opens both before
 * each test. Each test lays item names into a bare sheet, wraps it in a SheetDocument, runs one
 * fill and reads the numbers back through ExpectCells. PlaceReceivablesPayables is checked on its
 * own, with no databases.
 */
#include "reports/small_enterprise_fill.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "jet/connection.h"
#include "support/fixtures.h"
#include "workbook/sheet_document.h"

namespace reports {
namespace {

using fixtures::DurnakInstall;

// The number a cell holds, or nothing when it holds none.
std::optional<double> NumberAt(const workbook::SheetDocument& view, int column, int row) {
  // Only the first sheet is read, and a text cell yields nothing, just as a missing one does.
  const workbook::Cell* cell = view.workbook().sheet(0).cell(column, row);
  if (!cell || cell->type != workbook::ValueType::Number) return std::nullopt;
  return cell->number;
}

QString TextAt(const workbook::SheetDocument& view, int column, int row) {
  const workbook::Cell* cell = view.workbook().sheet(0).cell(column, row);
  // Any value type comes back as text, and an absent cell reads as an empty string, so header
  // checks need not tell the two apart.
  return cell ? cell->valueText() : QString();
}

struct Expected {
  int column, row;
  std::optional<double> number;  // nothing: left as the template had it
};

void ExpectCells(const workbook::SheetDocument& view, const std::vector<Expected>& cells) {
  for (const Expected& e : cells) {
    const auto got = NumberAt(view, e.column, e.row);
    if (!e.number) {
      // The streamed *got is evaluated only when the check fails, that is when a value is present,
      // so it never reads an empty optional.
      EXPECT_FALSE(got.has_value()) << "(" << e.column << "," << e.row << ") = " << *got;
    } else {
      // ASSERT here returns from this helper only, so a missing number stops the rest of the list
      // but not the test body.
      ASSERT_TRUE(got.has_value()) << "(" << e.column << "," << e.row << ") empty";
      EXPECT_NEAR(*got, *e.number, 1e-9) << "(" << e.column << "," << e.row << ")";
    }
  }
}

class SmallEnterpriseFillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    install.addAccountSet("001", "示范公司");
    auto& books = install.addYear("001", 2013);
    // Each voucher pairs an amount in the second place with one in the third, so the two read as
    // debit and credit; 1602, 2001 and 6001 open on the credit side.
    books.opening("1001", 1000)
        .opening("1002", 100.123)
        .opening("1602", 0, 5000)
        .opening("1122", 300)
        .opening("2001", 0, 2000)
        .opening("6001", 0, 9999)  // no date: never counted in an income amount
        .voucher({.date = QDate(2013, 1, 15),
                  .summary = "销售",
                  .lines = {{"1001", 1000}, {"6001", 0, 1000}}})
        .voucher({.date = QDate(2013, 3, 5),
                  .summary = "投资",
                  .lines = {{"1001", 500}, {"3001", 0, 500}}})
        .voucher({.date = QDate(2013, 5, 3),
                  .summary = "销售",
                  .lines = {{"1001", 200}, {"6001", 0, 200}}})
        .voucher({.date = QDate(2013, 5, 10),
                  .summary = "成本",
                  .lines = {{"6401", 50}, {"1001", 0, 50}}})
        .voucher({.date = QDate(2013, 6, 2),
                  .summary = "以后",
                  .lines = {{"1001", 999}, {"6001", 0, 999}}});
    // The path is taken before write(), and write() must run before the year is opened at the end
    // of SetUp.
    yearPath = books.path();
    ASSERT_TRUE(install.write());
    toolPath = dir.filePath("data.mdb");
    // Rows under 资产负债表 feed the balance sheet, and rows under 利润表 feed the income statement with
    // their 科目方向. The row with an empty name is one the fill must not match to a blank cell.
    ASSERT_TRUE(
        fixtures::ToolDatabase()
            .formula({{"项目名称", "货币资金"}, {"公式", "1001,1002"}, {"报表名称", "资产负债表"}})
            .formula({{"项目名称", "减：累计折旧"}, {"公式", "1602"}, {"报表名称", "资产负债表"}})
            .formula({{"项目名称", "应收账款"}, {"公式", "11221"}, {"报表名称", "资产负债表"}})
            .formula({{"项目名称", "短期借款"}, {"公式", "2001"}, {"报表名称", "资产负债表"}})
            .formula({{"项目名称", "实收资本"}, {"公式", "3001"}, {"报表名称", "资产负债表"}})
            .formula({{"项目名称", "其他"}, {"公式", "9999"}, {"报表名称", "资产负债表"}})
            .formula({{"项目名称", ""}, {"公式", "1001"}, {"报表名称", "资产负债表"}})
            // Formulas as they may stand in older tables: a stray comma, the
            // full-width comma, nothing but separators.
            .formula({{"项目名称", "存货"}, {"公式", "1002,"}, {"报表名称", "资产负债表"}})
            .formula({{"项目名称", "固定资产"}, {"公式", "1001，1002"}, {"报表名称", "资产负债表"}})
            .formula({{"项目名称", "无形资产"}, {"公式", ",，"}, {"报表名称", "资产负债表"}})
            .formula({{"项目名称", "营业外收入"},
                      {"公式", "6001,"},
                      {"报表名称", "利润表"},
                      {"科目方向", "贷方"}})
            .formula({{"项目名称", "一、营业收入"},
                      {"公式", "6001"},
                      {"报表名称", "利润表"},
                      {"科目方向", "贷方"}})
            .formula({{"项目名称", "营业成本"},
                      {"公式", "6401"},
                      {"报表名称", "利润表"},
                      {"科目方向", "借方"}})
            .formula({{"项目名称", "其他收益"},
                      {"公式", "6401"},
                      {"报表名称", "利润表"},
                      {"科目方向", "借"}})
            .formula({{"项目名称", "税金"},
                      {"公式", "6401"},
                      {"报表名称", "利润表"},
                      {"科目方向", "左"}})
            .write(toolPath));
    ASSERT_TRUE(tool.openToolDatabase(toolPath));
    ASSERT_TRUE(year.open(yearPath));
  }

  // Members are destroyed in reverse order, so both connections close before the install and the
  // temporary folder that holds their files go away.
  QTemporaryDir dir;
  DurnakInstall install;
  QString yearPath, toolPath;
  jet::Connection tool, year;
};

// Names in column 1 take their numbers in columns 3 and 4, and names in column 5 take theirs in
// columns 7 and 8. Cash closing, traced: 1001 is 1000 + 1000 + 500 + 200 − 50 = 2650 at May 31,
// plus 1002's 100.123 gives 2750.123, shown as 2750.12; the June 999 falls after the date.
TEST_F(SmallEnterpriseFillTest, BalanceSheetCellByCell) {
  workbook::Workbook book;
  auto& s = book.addSheet("Sheet1");
  s.setText(1, 6, "货币 资金");  // blanks in the template's name
  s.setText(1, 7, "减：累计折旧");
  s.setText(1, 9, "应收账款");
  s.setText(1, 10, "其他");
  s.setNumber(4, 10, 77);  // template content that a zero must not overwrite
  s.setText(1, 11, "没有公式");
  s.setText(5, 6, "短期借款");
  s.setText(5, 7, "实收资本");
  s.setText(6, 12, "");  // row 12 has cells but no item names
  s.setText(1, 13, "存货");
  s.setText(1, 14, "固定　资产");  // a full-width blank is a blank
  s.setText(1, 15, "无形资产");
  workbook::SheetDocument view;
  view.setWorkbook(book);

  // The fill takes the sheet, the year and tool connections, the end date and the unit name for
  // the header, in that order.
  FillSmallEnterpriseBalanceSheet({view, year, tool, QDate(2013, 5, 31), "示范-公司"});

  EXPECT_EQ(TextAt(view, 1, 3), "编制单位（公章）：示范-公司");
  EXPECT_EQ(TextAt(view, 5, 3), "2013-5-31");
  ExpectCells(view, {
                        {4, 6, 1100.123},  // opening as computed
                        {3, 6, 2750.12},   // closing cut to cents; June's voucher excluded
                        {4, 7, 5000},      // credit balance shown positive
                        {3, 7, 5000},
                        {4, 9, {}},  // prefix 11221 holds an analysed code
                        {3, 9, {}},
                        {4, 10, 77},
                        {3, 10, {}},
                        {3, 11, {}},
                        {8, 6, 2000},
                        {7, 6, 2000},
                        {8, 7, {}},  // no opening capital
                        {7, 7, 500},
                        {3, 12, {}},  // a blank row takes no formula saved without a name
                        {4, 12, {}},
                        {4, 13, 100.123},  // "1002,": not every account
                        {3, 13, 100.12},
                        {4, 14, 1100.123},  // "，" separates
                        {3, 14, 2750.12},
                        {4, 15, {}},  // no prefix: nothing summed
                        {3, 15, {}},
                    });
}

// A default-constructed Connection is never opened, so it stands for a year with no database.
TEST_F(SmallEnterpriseFillTest, BalanceSheetWithoutYearDatabaseWritesOnlyHeaders) {
  workbook::Workbook book;
  book.addSheet("Sheet1").setText(1, 6, "货币资金");
  workbook::SheetDocument view;
  view.setWorkbook(book);
  jet::Connection none;
  FillSmallEnterpriseBalanceSheet({view, none, tool, QDate(2013, 5, 31), "x"});
  EXPECT_EQ(TextAt(view, 5, 3), "2013-5-31");
  ExpectCells(view, {{3, 6, {}}, {4, 6, {}}});
}

// A side whose amounts are all NULL sums to NULL; it counts as 0 rather
// than making the balance NULL.
TEST_F(SmallEnterpriseFillTest, BalanceSheetCountsNullAmountsAsZero) {
  // The 2014 year opens 1001 with 100 on one side and 1 on the other, then every F_dfje value in
  // T_ZW_Pz is blanked. The expected 100, not 99, shows that the 1 sat in that column and that its
  // NULL sum counted as 0.
  auto& books = install.addYear("001", 2014).opening("1001", 100, 1).edit([](auto& tables) {
    for (auto& t : tables) {
      if (t.name != "T_ZW_Pz") continue;
      for (int c = 0; c < int(t.columns.size()); ++c)
        if (t.columns[c].name == "F_dfje")
          for (auto& row : t.rows) row[c] = QVariant();
    }
  });
  // Written again so the 2014 database exists on disk before it is opened; the fixture's own year
  // connection still points at 2013.
  ASSERT_TRUE(install.write());
  jet::Connection nulls;
  ASSERT_TRUE(nulls.open(books.path()));
  workbook::Workbook book;
  book.addSheet("Sheet1").setText(1, 6, "货币资金");
  workbook::SheetDocument view;
  view.setWorkbook(book);
  FillSmallEnterpriseBalanceSheet({view, nulls, tool, QDate(2014, 5, 31), "x"});
  ExpectCells(view, {{4, 6, 100}, {3, 6, 100}});
}

// End date May 15: column 4 holds May 1 to 15 and column 3 the year to date. For 6001, May holds
// 200 and the year 1000 + 200 = 1200; the 9999 opening and the June 999 are left out.
TEST_F(SmallEnterpriseFillTest, IncomeStatementMonthAndYear) {
  workbook::Workbook book;
  auto& s = book.addSheet("Sheet1");
  s.setText(1, 6, "营业收入");  // found inside "一、营业收入"
  s.setText(1, 7, "营业成本");
  s.setText(1, 8, "其他收益");  // side "借" is "借方"
  // 营业外支出 has no formula row, so its cell stays empty.
  s.setText(1, 9, "营业外支出");
  s.setText(1, 10, "营业外收入");  // "6001,": the account's credits, not every account's
  s.setText(1, 11, "税金");        // no side: left empty
  workbook::SheetDocument view;
  view.setWorkbook(book);

  FillSmallEnterpriseIncomeStatement({view, year, tool, QDate(2013, 5, 15), "示范公司"});

  EXPECT_EQ(TextAt(view, 1, 2), "编制单位（公章）：示范公司");
  // Unlike the balance sheet, this template takes the unit at (1,2) and the date at (2,1).
  EXPECT_EQ(TextAt(view, 2, 1), "2013-5-15");
  ExpectCells(view, {
                        {4, 6, 200},   // May 1 to 15
                        {3, 6, 1200},  // the year to the end date, openings excluded
                        {4, 7, 50},
                        {3, 7, 50},
                        {4, 8, 50},
                        {3, 8, 50},
                        {4, 9, {}},
                        {4, 10, 200},
                        {3, 10, 1200},
                        {4, 11, {}},
                        {3, 11, {}},
                    });
}

// Index 0 lands in the opening columns (4 and 8) and index 1 in the closing columns (3 and 7). The
// 60.004 is cut to 60, each −100 advance shows as 100, and a cell with no amount keeps what the
// template held, as the 5 at (7,8) does.
TEST(PlaceReceivablesPayables, AdvancesArePositiveAndZerosKeepTheTemplate) {
  workbook::Workbook book;
  book.addSheet("Sheet1").setNumber(7, 8, 5);
  workbook::SheetDocument view;
  view.setWorkbook(book);
  ReceivablesPayables r;
  r.receivables[0] = 500;
  r.receivables[1] = 60.004;
  r.advancesReceived[0] = -100;
  r.advancesPaid[1] = -100;
  PlaceReceivablesPayables(view, r);
  ExpectCells(view, {{4, 9, 500},
                     {3, 9, 60},
                     {8, 9, 100},
                     {7, 9, {}},
                     {8, 8, {}},
                     {7, 8, 5},
                     {4, 10, {}},
                     {3, 10, 100}});
}

}  // namespace
}  // namespace reports
