#include "durnak/durnak_cross_year_ledger.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "grid/grid_model.h"
#include "jet/connection.h"
#include "support/fixtures.h"

namespace durnak {
namespace {

using fixtures::DurnakInstall;
using fixtures::Voucher;
using fixtures::VoucherRow;

// A data row as "col0|col1|...|col10".
QString Row(const grid::GridModel& grid, int row) {
  QStringList cells;
  for (int c = 0; c < grid.columnCount(); ++c) cells << grid.cellText(row, c);
  return cells.join('|');
}
// The data rows, one a line, readable in a failure message.
std::string Rows(const grid::GridModel& grid) {
  QStringList rows;
  for (int r = 1; r < grid.rowCount(); ++r) rows << Row(grid, r);
  return rows.join('\n').toStdString();
}
std::string Lines(const QStringList& rows) { return rows.join('\n').toStdString(); }

class DurnakCrossYearLedgerTest : public ::testing::Test {
 protected:
  void SetUp() override { install.addAccountSet("001", "机关"); }
  void build(const QString& code, int start, int end) {
    ASSERT_TRUE(install.write());
    DurnakCrossYearLedger::SetUpLedgerGrid(grid);
    DurnakCrossYearLedger ledger(connection, install.installDir());
    lastOpened = ledger.BuildDurnakCrossYearLedger(
        "Tz001", start, end, code, grid, [this](int position, int maximum, const QString& status) {
          steps << QString("%1/%2 %3").arg(position).arg(maximum).arg(status);
        });
  }

  DurnakInstall install;
  jet::Connection connection;
  grid::GridModel grid;
  QString lastOpened;
  QStringList steps;
};

TEST_F(DurnakCrossYearLedgerTest, CreditAccountRunsItsBalanceThroughEachYear) {
  install.addYear("001", 2012)
      .account("201", "借入款")
      .account("20101", "甲")
      .account("20102", "乙")
      .account("101", "现金")
      .opening("20101", 0, 1500)
      .opening("20102", 1000, 0)
      .voucher({.date = QDate(2012, 3, 5),
                .summary = "还款",
                .lines = {{"20101", 200, 0}, {"101", 0, 200}},
                .category = "付",
                .number = 12345})
      .voucher({.date = QDate(2012, 3, 1),
                .summary = "借入",
                .lines = {{"20102", 0, 1000.5}},
                .number = 1})
      .voucher({.date = QDate(2012, 11, 20), .summary = "还清", .lines = {{"20101", 1300.5}}});
  install.addYear("001", 2013).account("201", "借入款").opening("201", 0, 42);
  build("201", 2012, 2013);

  EXPECT_EQ(Rows(grid), Lines({
                            "2012|||||上年结转|||贷|500.00|500.00",
                            "2012|03|1|记|1|借入||1,000.50|贷|1,500.50|1500.50",
                            "2012|03|5|付|2345|还款|200.00||贷|1,300.50|1300.50",
                            "2012|03||||本月合计|200.00|1,000.50|贷|1,300.50|1300.50",
                            "2012|03||||本月止累计|200.00|1,000.50|贷|1,300.50|1300.50",
                            "2012|11|20|记|1|还清|1,300.50||平|0.00|0.00",
                            "2012|11||||本月合计|1,300.50|0.00|平|0.00|0.00",
                            "2012|11||||本月止累计|1,500.50|1,000.50|平|0.00|0.00",
                            "2013|||||上年结转|||贷|42.00|42.00",
                        }));
  EXPECT_EQ(grid.columnWidth(10), 0);
  EXPECT_EQ(lastOpened, install.root() + "/DBServer/Tz001/QMERP2013");
  EXPECT_EQ(connection.path(), lastOpened);
}

TEST_F(DurnakCrossYearLedgerTest, OpeningEntriesByMarkOrByMissingNumber) {
  // With '期初数' rows the opening takes them and the rows numbered 0; without
  // any, only rows without a number count (the 0-numbered row then does not).
  install.addYear("001", 2013)
      .account("101", "现金")
      .account("102", "银行")
      .opening("101", 300)
      .row({.period = "01", .number = 0, .summary = "结转", .account = "101", .debit = 20})
      .row({.period = "01",
            .number = std::nullopt,
            .summary = "无号",
            .account = "101",
            .debit = 4000})
      .row({.period = "01", .number = 0, .summary = "结转", .account = "102", .debit = 20})
      .row({.period = "01",
            .number = std::nullopt,
            .summary = "无号",
            .account = "102",
            .debit = 700,
            .credit = 1});
  build("101", 2013, 2013);
  EXPECT_EQ(Rows(grid), Lines({"2013|||||上年结转|||借|320.00|320.00"}));
  build("102", 2013, 2013);
  EXPECT_EQ(Rows(grid), Lines({"2013|||||上年结转|||借|699.00|699.00"}));
}

TEST_F(DurnakCrossYearLedgerTest, MissingYearsAndEmptyRangesAddNothing) {
  install.addYear("001", 2012).account("101", "现金").opening("101", 10);
  install.addYear("001", 2014).account("101", "现金").opening("101", 30);
  build("101", 2012, 2014);
  EXPECT_EQ(Rows(grid),
            Lines({"2012|||||上年结转|||借|10.00|10.00", "2014|||||上年结转|||借|30.00|30.00"}));
  // A year that opens is told again after each of its twelve months.
  const QString loading2012 = QStringLiteral("正在载入 2012 年度 账面数据,请等待...");
  const QString loading2014 = QStringLiteral("正在载入 2014 年度 账面数据,请等待...");
  QStringList want = {"0/2 "};
  want << QStringList(13, "0/2 " + loading2012);
  want << "1/2 " + loading2012 << "2/2 " + loading2012;
  want << QStringList(13, "2/2 " + loading2014);
  want << "3/2 " + loading2014;
  EXPECT_EQ(Lines(steps), Lines(want));

  // The last year tried is missing: nothing of an earlier year stays open.
  build("101", 2012, 2013);
  EXPECT_EQ(lastOpened, install.root() + "/DBServer/Tz001/QMERP2012");
  EXPECT_FALSE(connection.isOpen());

  steps.clear();
  build("101", 2014, 2012);
  EXPECT_EQ(grid.rowCount(), 1);
  EXPECT_EQ(Lines(steps), Lines({"0/-2 "}));
}

TEST_F(DurnakCrossYearLedgerTest, MonthsWithoutNetMovementAndUnknownSides) {
  install.addYear("001", 2013)
      .account("501", "支出")
      .account("601", "其他")
      .accountClass("5", 0)
      .accountClass("6", 7)
      .opening("601", 50)
      .voucher({.date = QDate(2013, 2, 3), .summary = "冲", .lines = {{"501", 80}}})
      .voucher({.date = QDate(2013, 2, 9), .summary = "红冲", .lines = {{"501", -80}}})
      .voucher({.date = QDate(2013, 4, 1), .summary = "付", .lines = {{"601", 5}}});
  build("501", 2013, 2013);
  EXPECT_EQ(Rows(grid),
            Lines({"2013|||||上年结转|||平|0.00|0.00", "2013|02|3|记|1|冲|80.00||借|80.00|80.00",
                   "2013|02|9|记|2|红冲|-80.00||平|0.00|0.00"}));

  // A class whose direction is neither side shows no balance at all.
  build("601", 2013, 2013);
  EXPECT_EQ(Rows(grid),
            Lines({"2013|||||上年结转|||||", "2013|04|1|记|1|付|5.00||||",
                   "2013|04||||本月合计|5.00|0.00|||", "2013|04||||本月止累计|5.00|0.00|||"}));

  // A quote in a typed code is a literal character, not a broken statement.
  install.addYear("001", 2014).account("5'1", "引号").accountClass("5", 0).opening("5'1", 30);
  build("5'", 2014, 2014);
  EXPECT_EQ(Rows(grid), Lines({"2014|||||上年结转|||借|30.00|30.00"}));
}

// Sets a column to NULL in the rows of a table that the test picks.
std::function<void(std::vector<jet::TableData>&)> SetNull(
    const QString& table, const QString& column,
    std::function<bool(const std::vector<QVariant>&)> pick) {
  return [=](std::vector<jet::TableData>& tables) {
    for (auto& t : tables) {
      if (t.name != table) continue;
      int index = -1;
      for (int c = 0; c < int(t.columns.size()); ++c)
        if (t.columns[c].name == column) index = c;
      ASSERT_GE(index, 0);
      for (auto& row : t.rows)
        if (pick(row)) row[index] = QVariant();
    }
  };
}

TEST_F(DurnakCrossYearLedgerTest, SideCarriesOverYearsAndNullsCountAsZero) {
  // 2013's class names no side and 2014 has no class row: an account's side
  // does not change between years, so both keep 2012's word.
  install.addYear("001", 2012).account("601", "其他").accountClass("6", 2).opening("601", 0, 10);
  install.addYear("001", 2013).account("601", "其他").accountClass("6", 7).opening("601", 0, 20);
  install.addYear("001", 2014).account("601", "其他").accountClass("5", 0).opening("601", 0, 30);
  build("601", 2012, 2014);
  EXPECT_EQ(Rows(grid),
            Lines({"2012|||||上年结转|||贷|10.00|10.00", "2013|||||上年结转|||贷|20.00|20.00",
                   "2014|||||上年结转|||贷|30.00|30.00"}));

  // A NULL side reads as 0 ("借"), as in the account summary; a NULL amount
  // is 0 in the opening sums rather than making their difference NULL.
  install.addYear("001", 2015)
      .account("701", "净值")
      .accountClass("7", 2)
      .opening("701", 100, 1)
      .edit(SetNull("T_Pub_ZwKmType", "F_Fx", [](const auto& row) { return row[0] == "7"; }))
      .edit(SetNull("T_ZW_Pz", "F_dfje", [](const auto&) { return true; }));
  build("701", 2015, 2015);
  EXPECT_EQ(Rows(grid), Lines({"2015|||||上年结转|||借|100.00|100.00"}));
}

// Hundreds of millions in and out: the sum is zero in cents only, and the
// ledger says "平" and 0.00 wherever it shows that zero.
TEST_F(DurnakCrossYearLedgerTest, ZeroInCentsIsLevel) {
  install.addYear("001", 2013)
      .account("501", "支出")
      .opening("501", 496348069.67)
      .opening("501", 459592851.83)
      .opening("501", 621274378.18)
      .opening("501", 730978680.91)
      .opening("501", 0, 2308193980.59);
  build("501", 2013, 2013);
  EXPECT_EQ(Rows(grid), Lines({"2013|||||上年结转|||平|0.00|0.00"}));
}

TEST(DurnakCrossYearDemo, Account501IsLevelAtEveryYearEnd) {
  QTemporaryDir dir;
  QString error;
  ASSERT_TRUE(fixtures::WriteDemoDurnak(dir.path(), &error)) << error.toStdString();
  jet::Connection connection;
  grid::GridModel grid;
  for (const QString set : {"Tz001", "Tz002"}) {
    DurnakCrossYearLedger::SetUpLedgerGrid(grid);
    DurnakCrossYearLedger(connection, dir.path() + '/')
        .BuildDurnakCrossYearLedger(set, 2010, 2013, "501", grid);
    QStringList yearEnds;
    for (int r = 2; r < grid.rowCount(); ++r)
      if (r + 1 == grid.rowCount() || grid.cellText(r + 1, 5) == "上年结转")
        yearEnds << grid.cellText(r, 0) + ' ' + grid.cellText(r, 8) + ' ' + grid.cellText(r, 9);
    EXPECT_EQ(yearEnds,
              QStringList({"2010 平 0.00", "2011 平 0.00", "2012 平 0.00", "2013 平 0.00"}))
        << set.toStdString();
  }
}

}  // namespace
}  // namespace durnak
