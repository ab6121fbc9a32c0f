#include "palvex/detail_ledger.h"
#include "palvex/ledger_queries.h"

#include <gtest/gtest.h>

#include "grid/grid_model.h"
#include "jet/connection.h"
#include "support/fixtures.h"
#include "support/test_data.h"

namespace palvex {
namespace {

using fixtures::Line;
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

class DetailLedgerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install.addAccountSet("001", "机关");
    auto& year = install.addYear("001", 2012);
    year.account("101", "现金", "借", 50.0)
        .account("10101", "备用金", "借", 0.0)
        .account("501", "支出", "借", 0.0)
        .category("01", "收")
        .category("02", "付")
        .category("03", "旧", false);
    // Entered out of order: the ledger lists by date, voucher and line.
    year.voucher(Voucher{QDate(2012, 1, 20), "付款", {{"101", 0, 80}, {"501", 80, 0}}, "02", 7})
        .voucher(Voucher{QDate(2012, 1, 5), "收款", {{"10101", 20, 0}, {"501", 0, 20}}, "01", 3})
        .voucher(Voucher{QDate(2012, 1, 20), "补记", {{"101", 20, 0}, {"501", 0, 20}}, "01", 2})
        .voucher(Voucher{QDate(2012, 2, 29), "闰日", {{"101", 5, 0}, {"501", 0, 5}}, "03", 1})
        .voucher(Voucher{
            QDate(2012, 3, 31), "月末", {{"101", 1000000, 0}, {"501", 0, 1000000}}, "09", 1});
    ASSERT_TRUE(install.write());
    ASSERT_TRUE(connection.open(install.root() + "/TZ001/ZW2012.MDB", "QWZP"));
    DetailLedger::SetUpLedgerGridHeader(grid, "2012");
  }

  PalvexInstall install;
  jet::Connection connection;
  grid::GridModel grid;
};

TEST_F(DetailLedgerTest, HeaderShowsYearAndVoucherColumns) {
  EXPECT_EQ(grid.cellText(0, 0), "2012年");
  EXPECT_EQ(grid.cellText(0, 2), "凭 证");
  EXPECT_EQ(grid.cellText(1, 2), "字");
  EXPECT_EQ(grid.cellText(1, 3), "号");
  EXPECT_FALSE(grid.isMerged(1, 2));
  EXPECT_EQ(grid.printTitle(), "明 细 账");
}

TEST_F(DetailLedgerTest, LinesRunningBalanceAndMonthRows) {
  DetailLedger(connection).BuildDetailLedger("101", "2012", grid);
  const std::vector<QStringList> want = {
      Cells({"01", "", "", "", "上年结转", "", "", "借", "50.00"}),
      // Sub-account lines are listed; same-day vouchers in voucher order.
      Cells({"01", "5", "收", "0003", "收款", "20.00", "", "借", "70.00"}),
      Cells({"01", "20", "收", "0002", "补记", "20.00", "", "借", "90.00"}),
      Cells({"01", "20", "付", "0007", "付款", "", "80.00", "借", "10.00"}),
      Cells({"01", "", "", "", "本月合计", "40.00", "80.00", "借", "10.00"}),
      Cells({"01", "", "", "", "本月止累计", "40.00", "80.00", "借", "10.00"}),
      // 29 February is inside February 2012; an unselected category shows nothing.
      Cells({"02", "29", "", "0001", "闰日", "5.00", "", "借", "15.00"}),
      Cells({"02", "", "", "", "本月合计", "5.00", "", "借", "15.00"}),
      Cells({"02", "", "", "", "本月止累计", "45.00", "80.00", "借", "15.00"}),
      // A voucher whose category has no row shows nothing either, not the
      // word of the line before.
      Cells({"03", "31", "", "0001", "月末", "1,000,000.00", "", "借", "1,000,015.00"}),
  };
  ASSERT_GE(grid.rowCount(), 2 + int(want.size()));
  for (int i = 0; i < int(want.size()); ++i) EXPECT_EQ(RowTexts(grid, 2 + i), want[i]) << i;
  // 5 line rows plus the opening row and 24 month rows.
  EXPECT_EQ(grid.rowCount(), 2 + 1 + 5 + 24);
}

// A busy year's vouchers are looked up all at once: every word must be the
// one a lookup of that voucher alone gives, the first of a repeated voucher's
// rows and letter case aside included.
TEST(VoucherCategoryLookupTest, ManyLookupsGiveWhatEachLookupGives) {
  PalvexInstall install;
  install.addAccountSet("001", "机关");
  auto& year = install.addYear("001", 2012);
  year.account("101", "现金", "借", 0.0)
      .category("01", "收")
      .category("02", "付")
      .category("03", "旧", false);
  const char* categories[] = {"01", "02", "03", "09"};
  for (int i = 0; i < 400; ++i)
    year.voucher(Voucher{QDate(2012, 1 + i % 12, 1), "v", {{"101", 1, 0}}, categories[i % 4],
                         std::nullopt, QString("Ab%1").arg(i, 4, 10, QChar('0'))});
  year.voucher(Voucher{QDate(2012, 5, 1), "again", {{"101", 1, 0}}, "01", std::nullopt, "Ab0001"});
  year.voucher(Voucher{QDate(2012, 6, 1), "é", {{"101", 1, 0}}, "02", std::nullopt, "Éa01"});
  year.voucher(Voucher{QDate(2012, 6, 1), "k", {{"101", 1, 0}}, "01", std::nullopt, "kσ01"});
  ASSERT_TRUE(install.write());
  jet::Connection connection;
  ASSERT_TRUE(connection.open(install.root() + "/TZ001/ZW2012.MDB", "QWZP"));

  QStringList ids;
  for (int i = 0; i < 400; ++i) ids << QString("Ab%1").arg(i, 4, 10, QChar('0'));
  ids << "aB0001" << "AB0399" << "Ab9999" << "" << "Ab0001 " << "Ab'0001" << "éA01" << "ÉA01"
      << "ＥA01" << "\u212AΣ01" << "KΣ01";
  // Each looked up alone first: once an index is made, later lookups find it.
  QStringList alone;
  for (const QString& id : ids) alone << VoucherCategoryLookup(connection).LookupVoucherCategory(id);
  VoucherCategoryLookup many(connection), manyBytes(connection);
  for (int i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(many.LookupVoucherCategory(ids[i]), alone[i]) << ids[i].toStdString();
    EXPECT_EQ(manyBytes.LookupVoucherCategoryUtf8(ids[i].toUtf8()), alone[i])
        << ids[i].toStdString();
  }
  EXPECT_EQ(many.LookupVoucherCategory("aB0001"), "付");  // its first row's category
  EXPECT_EQ(many.LookupVoucherCategory("éA01"), "付");    // letters of every script folded
  EXPECT_EQ(many.LookupVoucherCategory("\u212AΣ01"), "收");
  EXPECT_EQ(many.LookupVoucherCategory("ＥA01"), "");     // width is not folded
  EXPECT_EQ(many.LookupVoucherCategory("Ab0002"), "");   // a category not selected
  EXPECT_EQ(many.LookupVoucherCategory("Ab0003"), "");   // a category without a row

  // A later build finds the index made, while the rows are those it was made of.
  VoucherCategoryLookup again(connection);
  for (int i = 0; i < ids.size(); ++i)
    EXPECT_EQ(again.LookupVoucherCategory(ids[i]), alone[i]) << ids[i].toStdString();
  jet::RecordSet del(connection);
  ASSERT_TRUE(del.open("delete from T_GAPD where F_ZH='Ab0001' and F_ZI='02'"))
      << del.lastError().toStdString();
  VoucherCategoryLookup afterDelete(connection);
  EXPECT_EQ(afterDelete.LookupVoucherCategory("Ab0000"), "收");
  EXPECT_EQ(afterDelete.LookupVoucherCategory("aB0001"), "收");  // now its second row's
  EXPECT_EQ(afterDelete.LookupVoucherCategory("Ab0005"), "付");
}

// Vouchers numbered in the order they are stored are found near the one
// found last: met in any order, before the first, past the last or between
// two, each gives what a lookup of it alone gives.
TEST(VoucherCategoryLookupTest, VouchersInNumberOrderFoundInAnyOrder) {
  PalvexInstall install;
  install.addAccountSet("001", "机关");
  auto& year = install.addYear("001", 2012);
  year.account("101", "现金", "借", 0.0).category("01", "收").category("02", "付");
  const char* categories[] = {"01", "02", "09"};
  const auto number = [](int i) { return QString("Ab%1").arg(i, 4, 10, QChar('0')); };
  for (int i = 0; i < 300; ++i)
    year.voucher(Voucher{QDate(2012, 1 + i % 12, 1), "v", {{"101", 1, 0}}, categories[i % 3],
                         std::nullopt, number(2 * i)});
  // Numbers alike in their first sixteen characters.
  year.voucher(Voucher{QDate(2012, 12, 1), "long", {{"101", 1, 0}}, "02", std::nullopt,
                       "Ab9999-long-number-1"});
  year.voucher(Voucher{QDate(2012, 12, 1), "long", {{"101", 1, 0}}, "01", std::nullopt,
                       "Ab9999-long-number-3"});
  // A number met again keeps its first row's category.
  year.voucher(Voucher{QDate(2012, 5, 1), "again", {{"101", 1, 0}}, "02", std::nullopt, "Ab0000"});
  ASSERT_TRUE(install.write());
  jet::Connection connection;
  ASSERT_TRUE(connection.open(install.root() + "/TZ001/ZW2012.MDB", "QWZP"));

  QStringList ids;
  for (int i = 0; i < 600; ++i) ids << number(i);  // every other one missing
  for (int i = 599; i >= 0; i -= 7) ids << number(i);
  for (int i = 0; i < 600; ++i) ids << number(i * 277 % 600);
  ids << "Aa9999" << "aB0598" << "Ab0598 " << "Ab9999" << "" << "AB0000" << "Ab0300"
      << "Ab9999-long-number-3" << "Ab9999-long-number-2" << "ab9999-LONG-number-1"
      << "Ab9999-long-number-" << "Ab9999-long-number-30";
  QHash<QString, QString> alone;
  for (const QString& id : ids)
    if (!alone.contains(id)) alone[id] = VoucherCategoryLookup(connection).LookupVoucherCategory(id);
  EXPECT_EQ(alone["AB0000"], "收");
  EXPECT_EQ(alone["Ab0002"], "付");
  EXPECT_EQ(alone["Ab0004"], "");  // a category without a row
  EXPECT_EQ(alone["ab9999-LONG-number-1"], "付");
  EXPECT_EQ(alone["Ab9999-long-number-3"], "收");
  VoucherCategoryLookup many(connection);
  for (const QString& id : ids)
    EXPECT_EQ(many.LookupVoucherCategoryUtf8(id.toUtf8()), alone[id]) << id.toStdString();
}

TEST_F(DetailLedgerTest, BalanceCrossesToTheOtherSide) {
  PalvexInstall other;
  other.addAccountSet("002", "乡");
  other.addYear("002", 2013)
      .account("101", "现金", "借", 50.0)
      .account("501", "支出", "借", 0.0)
      .voucher(Voucher{QDate(2013, 4, 1), "付", {{"101", 0, 80}, {"501", 80, 0}}})
      .voucher(Voucher{QDate(2013, 4, 2), "收", {{"101", 20, 0}, {"501", 0, 20}}});
  ASSERT_TRUE(other.write());
  jet::Connection year2013;
  ASSERT_TRUE(year2013.open(other.root() + "/TZ002/ZW2013.MDB", "QWZP"));
  DetailLedger(year2013).BuildDetailLedger("101", "2013", grid);
  // Opening, 3 months x 2 rows, then April's lines.
  EXPECT_EQ(RowTexts(grid, 9).mid(4), Cells({"付", "", "80.00", "贷", "30.00"}));
  EXPECT_EQ(RowTexts(grid, 10).mid(4), Cells({"收", "20.00", "", "贷", "10.00"}));
  EXPECT_EQ(RowTexts(grid, 11).mid(4), Cells({"本月合计", "20.00", "80.00", "贷", "10.00"}));
}

TEST_F(DetailLedgerTest, AccountLookupIsExactAndQuoted) {
  DetailLedger ledger(connection);
  EXPECT_EQ(ledger.LookupAccount("101")->name, "现金");
  EXPECT_FALSE(ledger.LookupAccount("10"));
  EXPECT_FALSE(ledger.LookupAccount("101' or '1'='1"));
}

TEST_F(DetailLedgerTest, NoYearGivesMonthRowsWithoutLines) {
  DetailLedger(connection).BuildDetailLedger("101", "", grid);
  EXPECT_EQ(grid.rowCount(), 2 + 1 + 24);
}


// A voucher whose number is a zero-length text still has its category: the
// file (written by another program) holds "" there, not NULL.
TEST(DetailLedgerFileTest, AZeroLengthVoucherNumberFindsItsCategory) {
  SKIP_WITHOUT_TEST_DATA("access-corpus/year-zero-length-texts.mdb");
  jet::Connection connection;
  ASSERT_TRUE(connection.open(
      testsupport::TestDataPath("access-corpus/year-zero-length-texts.mdb"), "QWZP"));
  grid::GridModel grid;
  DetailLedger::SetUpLedgerGridHeader(grid, "2013");
  DetailLedger(connection).BuildDetailLedger("10101", "2013", grid);
  int found = 0;
  for (int row = 2; row < grid.rowCount(); ++row)
    if (grid.cellText(row, 0) == "06" && grid.cellText(row, 1) == "15" &&
        grid.cellText(row, 4).isEmpty() && grid.cellText(row, 3) == "") {
      ++found;
      EXPECT_EQ(grid.cellText(row, 2), "转");
    }
  EXPECT_EQ(found, 1);
}

}  // namespace
}  // namespace palvex
