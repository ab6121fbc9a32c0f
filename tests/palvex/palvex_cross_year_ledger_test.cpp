#include "palvex/palvex_cross_year_ledger.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "grid/grid_model.h"
#include "jet/connection.h"
#include "support/fixtures.h"

namespace palvex {
namespace {

using fixtures::PalvexInstall;
using fixtures::Voucher;

QStringList RowTexts(const grid::GridModel& grid, int row) {
  QStringList cells;
  for (int c = 0; c < grid.columnCount(); ++c) cells << grid.cellText(row, c);
  return cells;
}

QStringList Cells(std::initializer_list<const char*> texts) {
  QStringList cells;
  for (const char* t : texts) cells << QString::fromUtf8(t);
  return cells;
}

class CrossYearTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install.addAccountSet("001", "机关");
    install.addYear("001", 2011)
        .account("101", "现金", "借", -500.0)
        .account("501", "支出", "借", 0.0)
        .voucher(Voucher{QDate(2011, 3, 10), "收", {{"101", 800, 0}, {"501", 0, 800}}})
        .voucher(Voucher{QDate(2011, 3, 12), "付", {{"101", 0, 300}, {"501", 300, 0}}});
    // 2012 has no database; 2013 keeps the account under a credit side and
    // has lines whose month totals are stored as zero.
    install.addYear("001", 2013)
        .account("101", "现金", "贷", 0.0)
        .account("501", "支出", "借", 0.0)
        .voucher(Voucher{QDate(2013, 1, 2), "收", {{"101", 0, 40}, {"501", 40, 0}}})
        .monthTotals("101", 1, 0, 0);
    install.addYear("001", 2014).account("501", "支出", "借", 7.0).withoutTotalsRow("501");
    ASSERT_TRUE(install.write());
    PalvexCrossYearLedger::SetUpLedgerGrid(grid);
  }

  QString build(int from, int to, const QString& code, std::vector<int>* positions = nullptr) {
    PalvexCrossYearLedger ledger(connection, install.installDir(), "QWZP");
    return ledger.BuildPalvexCrossYearLedger(
        "TZ001", from, to, code, grid, [positions](int position, int maximum, const QString&) {
          if (positions) positions->push_back(position * 100 + maximum);
        });
  }

  PalvexInstall install;
  jet::Connection connection;
  grid::GridModel grid;
};

TEST_F(CrossYearTest, HeaderRow) {
  EXPECT_EQ(RowTexts(grid, 0), Cells({"年", "月", "日", "凭证字", "凭证号", "摘  要", "借  方",
                                      "贷  方", "方向", "余  额"}));
  EXPECT_EQ(grid.columnWidth(8), 50);
}

TEST_F(CrossYearTest, YearsWithAMissingDatabase) {
  std::vector<int> positions;
  const QString last = build(2011, 2013, "101", &positions);
  const std::vector<QStringList> want = {
      Cells({"2011", "", "", "", "", "上年结转", "", "", "贷", "-500.00"}),
      // Nothing before the first movement in March.
      Cells({"2011", "03", "10", "记", "0001", "收", "800.00", "", "借", "300.00"}),
      Cells({"2011", "03", "12", "记", "0002", "付", "", "300.00", "平", "0.00"}),
      Cells({"2011", "03", "", "", "", "本月合计", "800.00", "300.00", "平", "0.00"}),
      Cells({"2011", "03", "", "", "", "本月止累计", "800.00", "300.00", "平", "0.00"}),
      // Later months without movement get the cumulative row alone.
      Cells({"2011", "04", "", "", "", "本月止累计", "800.00", "300.00", "平", "0.00"}),
  };
  for (int i = 0; i < int(want.size()); ++i) EXPECT_EQ(RowTexts(grid, 1 + i), want[i]) << i;
  // 2011: opening, 2 lines, March's two rows, April..December's cumulative rows.
  const int first = 1 + 1 + 2 + 2 + 9;
  // 2013 starts afresh from its own opening; its line shows, its zero month
  // totals give no month rows.
  EXPECT_EQ(RowTexts(grid, first),
            Cells({"2013", "", "", "", "", "上年结转", "", "", "平", "0.00"}));
  EXPECT_EQ(RowTexts(grid, first + 1),
            Cells({"2013", "01", "2", "记", "0001", "收", "", "40.00", "贷", "40.00"}));
  EXPECT_EQ(grid.rowCount(), first + 2);
  EXPECT_TRUE(last.endsWith("ZW2013.MDB", Qt::CaseInsensitive)) << last.toStdString();
  EXPECT_EQ(connection.path(), last);
  EXPECT_EQ(positions.back(), 302);  // every year advances, maximum 2013 - 2011
  // Told at the start; for each year that opens as it opens and after each
  // of its months; as every year ends.
  EXPECT_EQ(positions.size(), 1u + 13 + 1 + 1 + 13 + 1);
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
}

TEST_F(CrossYearTest, YearWithoutTheAccountShowsNoEarlierSide) {
  build(2013, 2014, "101");
  const int last = grid.rowCount() - 1;
  EXPECT_EQ(RowTexts(grid, last), Cells({"2014", "", "", "", "", "上年结转", "", "", "", "0.00"}));
}

TEST_F(CrossYearTest, EmptyAndFailedRanges) {
  std::vector<int> positions;
  EXPECT_EQ(build(2013, 2011, "101", &positions), "");
  EXPECT_EQ(grid.rowCount(), 1);
  EXPECT_EQ(build(2012, 2012, "101", &positions), "");
  EXPECT_EQ(grid.rowCount(), 1);
  EXPECT_FALSE(connection.isOpen());  // not left on an earlier year
  EXPECT_EQ(positions.back(), 100);   // one year, maximum 0
}

}  // namespace
}  // namespace palvex
