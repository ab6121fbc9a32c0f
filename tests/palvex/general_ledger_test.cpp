/*
 * Tests GeneralLedger's year view: the header, then an opening row followed by a month-total row
 * and a cumulative row for each of the twelve months, with the side word and balance on each.
 * Other checks cover how a typed code resolves and how NULL totals count. The LedgerZeros tests
 * run the general, detail and cross-year ledgers over the same books to check that closings of
 * very large sums show a level zero. The fixture writes one 2013 year with month totals per
 * account and sets up the header before each test. ExpectRow compares the month column and columns
 * 4 to 8 of one grid row.
 */
#include "palvex/general_ledger.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "grid/grid_model.h"
#include "jet/connection.h"
#include "palvex/detail_ledger.h"
#include "palvex/palvex_cross_year_ledger.h"
#include "support/fixtures.h"

namespace palvex {
namespace {

using fixtures::Line;
using fixtures::PalvexInstall;
using fixtures::Voucher;

// Expected texts for the columns ExpectRow reads; an empty string stands for a blank cell.
struct Row {
  const char* month;
  const char* summary;
  const char* debit;
  const char* credit;
  const char* side;
  const char* balance;
};

// Day and voucher columns 1 to 3 are not compared. SCOPED_TRACE adds the row number to every
// failure below it.
void ExpectRow(const grid::GridModel& grid, int row, const Row& want) {
  SCOPED_TRACE(row);
  EXPECT_EQ(grid.cellText(row, 0), QString::fromUtf8(want.month));
  EXPECT_EQ(grid.cellText(row, 4), QString::fromUtf8(want.summary));
  EXPECT_EQ(grid.cellText(row, 5), QString::fromUtf8(want.debit));
  EXPECT_EQ(grid.cellText(row, 6), QString::fromUtf8(want.credit));
  EXPECT_EQ(grid.cellText(row, 7), QString::fromUtf8(want.side));
  EXPECT_EQ(grid.cellText(row, 8), QString::fromUtf8(want.balance));
}

class GeneralLedgerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install.addAccountSet("001", "机关");
    auto& year = install.addYear("001", 2013);
    // 101 moves +200 -50 in March and -1150 in October, so its 1000 opening comes to exactly 0 in
    // October.
    year.account("101", "现金", "借", 1000.0)
        .account("10101", "备用金", "借", 0.0)
        .account("102", "银行存款", "借", 1234000.0)
        .account("103", "零余额", "借", -500.0)
        .account("104", "暂付款", "借", 300.0)
        .account("201", "应缴款", "贷", 0.0)
        .monthTotals("101", 3, 200.0, 50.0)
        .monthTotals("101", 10, 0.0, 1150.0)
        .monthTotals("102", 1, 567.89, 0.0)
        .monthTotals("104", 2, 0.0, 300.0)
        .monthTotals("201", 1, 10.0, 0.0);
    ASSERT_TRUE(install.write());
    ASSERT_TRUE(connection.open(install.root() + "/TZ001/ZW2013.MDB", "QWZP"));
    GeneralLedger::SetUpLedgerGridHeader(grid);
  }

  PalvexInstall install;
  jet::Connection connection;
  grid::GridModel grid;
};

TEST_F(GeneralLedgerTest, HeaderRowsAndWidths) {
  EXPECT_EQ(grid.rowCount(), 2);
  EXPECT_EQ(grid.columnCount(), 9);
  EXPECT_EQ(grid.cellText(0, 0), "年");
  EXPECT_EQ(grid.cellText(1, 2), "字");
  EXPECT_EQ(grid.cellText(0, 4), "摘  要");
  EXPECT_EQ(grid.cellText(0, 8), "余  额");
  const int widths[] = {25, 25, 40, 40, 250, 100, 100, 40, 100};
  for (int c = 0; c < 9; ++c) EXPECT_EQ(grid.columnWidth(c), widths[c]) << c;
  // Row 1 of the voucher column is covered by the title cell above it.
  EXPECT_TRUE(grid.isMerged(1, 3));  // "凭 证" covers both header rows
  EXPECT_EQ(grid.printTitle(), "总账");
}

TEST_F(GeneralLedgerTest, OpeningAndTwelveMonthsOfTotals) {
  GeneralLedger(connection).BuildGeneralLedger("101", grid);
  // 27 rows: 2 header rows, the opening row, and 2 rows for each of 12 months.
  ASSERT_EQ(grid.rowCount(), 27);
  ExpectRow(grid, 2, {"01", "上年结转", "", "", "借", "1,000.00"});
  // Months without movement still get both rows with the unchanged balance.
  ExpectRow(grid, 3, {"01", "本月合计", "", "", "借", "1,000.00"});
  ExpectRow(grid, 4, {"01", "本月止累计", "", "", "借", "1,000.00"});
  // Row 7 is March's month row (3 + 2 × 2), and 1000 + 200 - 50 = 1150.
  ExpectRow(grid, 7, {"03", "本月合计", "200.00", "50.00", "借", "1,150.00"});
  ExpectRow(grid, 8, {"03", "本月止累计", "200.00", "50.00", "借", "1,150.00"});
  // October reaches exactly zero.
  ExpectRow(grid, 21, {"10", "本月合计", "", "1,150.00", "平", "0.00"});
  // The credit column adds up the year so far, 50 in March plus 1150 in October, to 1200.
  ExpectRow(grid, 22, {"10", "本月止累计", "200.00", "1,200.00", "平", "0.00"});
  ExpectRow(grid, 26, {"12", "本月止累计", "200.00", "1,200.00", "平", "0.00"});
}

TEST_F(GeneralLedgerTest, SignedOpeningAndSeparators) {
  GeneralLedger(connection).BuildGeneralLedger("103", grid);
  // A debit account opening at -500 keeps the sign on its opening row. Every later row shows the
  // amount unsigned under 贷.
  ExpectRow(grid, 2, {"01", "上年结转", "", "", "贷", "-500.00"});
  for (int row = 3; row < 27; ++row) {
    EXPECT_EQ(grid.cellText(row, 7), "贷") << row;
    EXPECT_EQ(grid.cellText(row, 8), "500.00") << row;
  }
  GeneralLedger(connection).BuildGeneralLedger("102", grid);
  ASSERT_EQ(grid.rowCount(), 27);
  ExpectRow(grid, 2, {"01", "上年结转", "", "", "借", "1,234,000.00"});
  // 1234000 + 567.89 gives 1,234,567.89, so the thousands separators are checked across two
  // groups.
  ExpectRow(grid, 3, {"01", "本月合计", "567.89", "", "借", "1,234,567.89"});
}

TEST_F(GeneralLedgerTest, CreditAccountTurnsToDebitSide) {
  GeneralLedger(connection).BuildGeneralLedger("201", grid);
  // A credit account at zero is 平. A 10 debit in January puts it on the debit side, not as a
  // negative credit.
  ExpectRow(grid, 2, {"01", "上年结转", "", "", "平", "0.00"});
  ExpectRow(grid, 3, {"01", "本月合计", "10.00", "", "借", "10.00"});
}

TEST_F(GeneralLedgerTest, TypedCodeResolvesToOneAccountForEveryRow) {
  GeneralLedger ledger(connection);
  // "10" is a prefix of 101 and resolves to it.
  const auto account = ledger.ResolveTypedCode("10");
  ASSERT_TRUE(account);
  EXPECT_EQ(account->code, "101");
  EXPECT_EQ(account->name, "现金");
  ledger.BuildGeneralLedger(account->code, grid);
  // The cumulative rows come from the same account as the month rows.
  ExpectRow(grid, 8, {"03", "本月止累计", "200.00", "50.00", "借", "1,150.00"});

  // An empty code matches every account as a prefix and gives the first, 101.
  EXPECT_EQ(ledger.ResolveTypedCode("")->code, "101");
  EXPECT_FALSE(ledger.ResolveTypedCode("9"));
  EXPECT_FALSE(ledger.ResolveTypedCode("1'0"));  // quoted, not a broken statement
  EXPECT_FALSE(ledger.ResolveTypedCode("1%"));   // a wildcard is matched as itself
}

TEST_F(GeneralLedgerTest, CodeWithoutTotalsRowShowsNoLeftOvers) {
  GeneralLedger ledger(connection);
  ledger.BuildGeneralLedger("101", grid);
  // 999 has no totals row. The rebuild still gives 27 rows, with a blank side word and 0.00
  // throughout, so no figure of 101 is left.
  ledger.BuildGeneralLedger("999", grid);
  ASSERT_EQ(grid.rowCount(), 27);
  ExpectRow(grid, 2, {"01", "上年结转", "", "", "", "0.00"});
  ExpectRow(grid, 7, {"03", "本月合计", "", "", "", "0.00"});
  ExpectRow(grid, 8, {"03", "本月止累计", "", "", "", "0.00"});
}

// Year-end closing of hundreds of millions leaves a residue far above 1e-7 in
// the running balance; every ledger shows the zero it is in cents: "平" 0.00.
TEST(LedgerZeros, ClosingOfHundredsOfMillionsIsLevelInAllThreeLedgers) {
  // The four payments add up to 2308193980.59, the year-end closing amount, so 501 is exactly zero
  // in cents at December 31 in both years.
  PalvexInstall install;
  install.addAccountSet("001", "机关");
  // Two years are written so the cross-year ledger can run 2012 to 2013 and show two year ends.
  for (int y : {2012, 2013}) {
    auto& year = install.addYear("001", y);
    year.account("101", "现金", "借", 0.0).account("501", "支出", "借", 0.0);
    const double paid[] = {496348069.67, 459592851.83, 621274378.18, 730978680.91};
    for (int m = 0; m < 4; ++m)
      year.voucher(Voucher{QDate(y, m + 1, 5), "支付", {{"501", paid[m], 0}, {"101", 0, paid[m]}}});
    year.voucher(
        Voucher{QDate(y, 12, 31), "结转", {{"501", 0, 2308193980.59}, {"101", 2308193980.59, 0}}});
  }
  ASSERT_TRUE(install.write());
  jet::Connection connection;
  ASSERT_TRUE(connection.open(install.root() + "/TZ001/ZW2013.MDB", "QWZP"));

  // Every December row of the grid, as "summary side balance".
  auto december = [](const grid::GridModel& grid, int month, int summary, int side) {
    // The month and summary columns differ by ledger: in the cross-year grid they start one column
    // later. The side cell is read together with the balance cell after it.
    QStringList rows;
    for (int r = 1; r < grid.rowCount(); ++r)
      if (grid.cellText(r, month) == "12")
        rows << grid.cellText(r, summary) + ' ' + grid.cellText(r, side) + ' ' +
                    grid.cellText(r, side + 1);
    return rows.join(" | ").toStdString();
  };
  grid::GridModel grid;
  GeneralLedger::SetUpLedgerGridHeader(grid);
  GeneralLedger(connection).BuildGeneralLedger("501", grid);
  // The general ledger has no voucher lines, so only the two December total rows show.
  EXPECT_EQ(december(grid, 0, 4, 7), "本月合计 平 0.00 | 本月止累计 平 0.00");

  DetailLedger::SetUpLedgerGridHeader(grid, "2013");
  DetailLedger(connection).BuildDetailLedger("501", "2013", grid);
  EXPECT_EQ(december(grid, 0, 4, 7), "结转 平 0.00 | 本月合计 平 0.00 | 本月止累计 平 0.00");

  PalvexCrossYearLedger::SetUpLedgerGrid(grid);
  PalvexCrossYearLedger(connection, install.installDir(), "QWZP")
      .BuildPalvexCrossYearLedger("TZ001", 2012, 2013, "501", grid);
  // Each year contributes the closing line and its two total rows.
  EXPECT_EQ(december(grid, 1, 5, 8),
            "结转 平 0.00 | 本月合计 平 0.00 | 本月止累计 平 0.00 | "
            "结转 平 0.00 | 本月合计 平 0.00 | 本月止累计 平 0.00");
}

// The demo books close the expense account 501 every year end: every ledger
// shows it level there, whatever residue the large sums leave.
TEST(LedgerZeros, DemoBooksCloseAccount501LevelEveryYear) {
  QTemporaryDir dir;
  QString error;
  ASSERT_TRUE(fixtures::WriteDemoPalvex(dir.path(), &error)) << error.toStdString();
  jet::Connection connection;
  grid::GridModel grid;
  // The last row's "side balance".
  auto last = [&](int side) {
    const int r = grid.rowCount() - 1;
    return (grid.cellText(r, side) + ' ' + grid.cellText(r, side + 1)).toStdString();
  };
  // Each ledger is built from scratch for every set and year, so a level 501 at one year end
  // cannot hide a residue at another.
  for (const QString set : {"TZ001", "TZ002"}) {
    for (int year = 2010; year <= 2013; ++year) {
      SCOPED_TRACE((set + ' ' + QString::number(year)).toStdString());
      ASSERT_TRUE(
          connection.open(dir.path() + '/' + set + "/ZW" + QString::number(year) + ".MDB", "QWZP"));
      GeneralLedger::SetUpLedgerGridHeader(grid);
      GeneralLedger(connection).BuildGeneralLedger("501", grid);
      EXPECT_EQ(last(7), "平 0.00");
      DetailLedger::SetUpLedgerGridHeader(grid, QString::number(year));
      DetailLedger(connection).BuildDetailLedger("501", QString::number(year), grid);
      EXPECT_EQ(last(7), "平 0.00");
    }
    // The cross-year build is given the directory and opens each year's file itself, whatever file
    // the loop left the connection on.
    PalvexCrossYearLedger::SetUpLedgerGrid(grid);
    PalvexCrossYearLedger(connection, dir.path() + '/', "QWZP")
        .BuildPalvexCrossYearLedger(set, 2010, 2013, "501", grid);
    // A row ends a year when it is the last row or the next row's summary is the next year's 上年结转
    // opening. Column 0 holds the year and columns 8 and 9 hold the side and balance.
    QStringList yearEnds;
    for (int r = 2; r < grid.rowCount(); ++r)
      if (r + 1 == grid.rowCount() || grid.cellText(r + 1, 5) == "上年结转")
        yearEnds << grid.cellText(r, 0) + ' ' + grid.cellText(r, 8) + ' ' + grid.cellText(r, 9);
    EXPECT_EQ(yearEnds,
              QStringList({"2010 平 0.00", "2011 平 0.00", "2012 平 0.00", "2013 平 0.00"}));
  }
}

// A NULL month in the totals row counts as 0, not as a NULL cumulative sum.
TEST_F(GeneralLedgerTest, NullMonthTotalsCountAsZero) {
  // 2014 is added to the fixture's install after SetUp, and the year file is written again with
  // it.
  install.addYear("001", 2014)
      .account("101", "现金", "借", 0.0)
      .monthTotals("101", 1, 10.0, 1.0)
      .monthTotals("101", 3, 5.0, 2.0)
      .edit([](std::vector<jet::TableData>& tables) {
        // The edit runs on the tables before writing. Every value of the T_KMHZ columns F_JHJ2 and
        // F_DHJ2 becomes an empty QVariant, which is NULL.
        for (auto& t : tables) {
          if (t.name != "T_KMHZ") continue;
          for (int c = 0; c < int(t.columns.size()); ++c)
            if (t.columns[c].name == "F_JHJ2" || t.columns[c].name == "F_DHJ2")
              for (auto& row : t.rows) row[c] = QVariant();
        }
      });
  ASSERT_TRUE(install.write());
  ASSERT_TRUE(connection.open(install.root() + "/TZ001/ZW2014.MDB", "QWZP"));
  GeneralLedger(connection).BuildGeneralLedger("101", grid);
  // March's cumulative is still 10 + 5 debit and 1 + 2 credit, balance 12. The nulled values add
  // nothing instead of making the sum empty.
  ExpectRow(grid, 8, {"03", "本月止累计", "15.00", "3.00", "借", "12.00"});
}

}  // namespace
}  // namespace palvex
