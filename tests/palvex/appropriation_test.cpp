/*
 * Tests AppropriationList, which fills a GridModel from an account set's yearly database with
 * appropriations listed one by one or summed per paying bank, and AppropriationWindow with its
 * advanced-query dialog and seal register. The fixture writes two account sets for 2013 through
 * PalvexInstall plus an empty directory for a third, opens the first set's database, and points an
 * AppContext at the install, with a scripted UI that records messages and modal dialogs. Grids
 * hold a header row first and, after a query, a totals row last; ListedCount and TotalText read
 * the grid, not the database.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "common/app_context.h"
#include "grid/grid_model.h"
#include "jet/connection.h"
#include "palvex/appropriation_list.h"
#include "palvex/appropriation_window.h"
#include "support/fixtures.h"
#include "support/scripted_ui.h"
#include "text/ledger_text.h"

namespace palvex {
namespace {

using fixtures::Appropriation;
using fixtures::PalvexInstall;

// Collects a row as text so a whole row compares in one expectation.
QStringList Row(const grid::GridModel& grid, int row) {
  QStringList cells;
  for (int c = 0; c < grid.columnCount(); ++c) cells << grid.cellText(row, c);
  return cells;
}

// The ASSERT returns only from this helper, so a test goes on after a missing button with the
// failure recorded.
void Click(QWidget& window, const char* name) {
  auto* button = window.findChild<QAbstractButton*>(QString::fromUtf8(name));
  ASSERT_TRUE(button) << name;
  QTest::mouseClick(button, Qt::LeftButton);
}

class AppropriationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set 001 has a chart with bank codes from 101 down to 1010101 and six appropriations, one
    // under a code outside the 1 range (210101); set 002 repeats number 00000230 with 99, so
    // reading the wrong file changes counts and totals.
    install.addAccountSet("001", "机关").addAccountSet("002", "乡镇");
    // A non-empty last field, as on 00000230 and 00000232, marks an appropriation the "only
    // posted" queries keep.
    install.addYear("001", 2013)
        .account("101", "银行存款")
        .account("10101", "工商银行")
        .account("1010101", "工行专户")
        .account("10102", "农业银行")
        .appropriation(
            {"00000230", QDate(2013, 10, 8), "110101", "一中", "设备款", 1200.5, "2013.10"})
        .appropriation({"00000229", QDate(2013, 3, 2), "110102", "二小", "工资", 3000, ""})
        .appropriation({"00000231", QDate(2013, 12, 1), "11010101", "三中", "维修", 800, ""})
        .appropriation(
            {"00000232", QDate(2013, 11, 5), "110101", "一中", "书款", 1000000, "2013.11"})
        .appropriation({"00000240", QDate(2013, 11, 9), "199", "四小", "杂费", 10, ""})
        .appropriation({"00000241", QDate(2013, 11, 9), "210101", "五小", "退款", 7, ""});
    install.addYear("002", 2013)
        .account("10101", "工商银行")
        .appropriation({"00000230", QDate(2013, 10, 8), "110101", "乡", "别处", 99, ""});
    ASSERT_TRUE(install.write());
    QDir(install.root()).mkpath("TZ003");
    ASSERT_TRUE(connection.open(install.root() + "/TZ001/ZW2013.MDB", "QWZP"));
    context.palvexInstallDir = install.installDir();
    // The trailing slash matters: the seal-register test copies its form template into this
    // directory.
    context.runDirectory = programDir.path() + "/";
  }

  PalvexInstall install;
  jet::Connection connection;
  grid::GridModel grid;
  QTemporaryDir programDir;
  testsupport::ScriptedUi ui;
  common::AppContext context{ui};
};

// Months are zero-padded to two digits; a single month gives a plain equality without parentheses,
// and an end before the start gives no clause at all.
TEST(AppropriationMonthClause, ListsEveryMonthOfTheRange) {
  EXPECT_EQ(AppropriationList::MonthClause(10, 12),
            " and (F_month='10' or F_month='11' or F_month='12')");
  EXPECT_EQ(AppropriationList::MonthClause(3, 5),
            " and (F_month='03' or F_month='04' or F_month='05')");
  EXPECT_EQ(AppropriationList::MonthClause(7, 7), " and F_month='07'");
  EXPECT_EQ(AppropriationList::MonthClause(5, 3), std::nullopt);
}

// The range counts by month only: 00000230 of 8 October is listed though the range starts on the
// 20th, while March's 00000229 is not.
TEST_F(AppropriationTest, DetailListsTheMonthsWithBankNamesAndATotal) {
  AppropriationList list(connection);
  ASSERT_TRUE(list.QueryAppropriations(AppropriationMode::Detail, QDate(2013, 10, 20),
                                       QDate(2013, 12, 1), false, grid));
  // Header, five rows in number order, totals: 1,200.50 + 800 + 1,000,000 + 10 + 7 = 1,002,017.50.
  ASSERT_EQ(grid.rowCount(), 7);
  EXPECT_EQ(Row(grid, 0), QStringList({"拨款号", "拨款日期", "拨款银行", "用款单位",
                                       "摘\u3000\u3000要", "金额"}));
  // The bank name is the chart name of the code without its first character: 110101 looks up
  // 10101, 11010101 looks up 1010101.
  EXPECT_EQ(Row(grid, 1), QStringList({"00000230", "2013-10-08", "110101-工商银行", "一中",
                                       "设备款", "1,200.50"}));
  EXPECT_EQ(Row(grid, 2),
            QStringList({"00000231", "2013-12-01", "11010101-工行专户", "三中", "维修", "800.00"}));
  EXPECT_EQ(grid.cellText(3, 5), "1,000,000.00");
  EXPECT_EQ(grid.cellText(4, 2), "199-");             // a bank the chart does not know
  EXPECT_EQ(grid.cellText(5, 2), "210101-工商银行");  // the first character is not the code's
  EXPECT_EQ(Row(grid, 6), QStringList({"合    计", "", "", "", "", "1,002,017.50"}));
  // The totals label and text columns align left, amounts right, headers centred.
  EXPECT_EQ(grid.cellAlignment(6, 0), grid::AlignLeft);
  EXPECT_EQ(grid.cellAlignment(1, 4), grid::AlignLeft);
  EXPECT_EQ(grid.cellAlignment(6, 5), grid::AlignRight);
  EXPECT_EQ(grid.cellAlignment(0, 5), grid::AlignCentre);
  // Seven rows less header and totals.
  EXPECT_EQ(AppropriationList::ListedCount(grid), 5);
  EXPECT_EQ(AppropriationList::TotalText(grid), "1,002,017.50");

  // Ticking "only posted" leaves the detail list as it is.
  grid::GridModel posted;
  // The posted flag has no effect in detail mode.
  list.QueryAppropriations(AppropriationMode::Detail, QDate(2013, 10, 1), QDate(2013, 12, 31), true,
                           posted);
  EXPECT_EQ(posted.rowCount(), 7);
}

// The months are chosen among every row of the table: a row of another year
// in the file, or of a month outside the range, is not listed, and equal
// numbers keep the order the rows lie in.
TEST(AppropriationListYear, DetailListsOnlyTheYearsMonths) {
  PalvexInstall install;
  install.addAccountSet("001", "机关");
  // The 2012 row sits in the 2013 file with month 05, so only the year check keeps it out.
  install.addYear("001", 2013)
      .account("10101", "工商银行")
      .appropriation({"00000002", QDate(2013, 5, 3), "110101", "乙", "后", 2, ""})
      .appropriation({"00000001", QDate(2012, 5, 3), "110101", "旧", "去年", 100, ""})
      .appropriation({"00000002", QDate(2013, 5, 1), "110101", "甲", "先", 1, ""})
      .appropriation({"00000003", QDate(2013, 6, 1), "110101", "丙", "六月", 4, ""})
      .appropriation({"00000000", QDate(2013, 4, 30), "110101", "丁", "四月", 8, ""});
  ASSERT_TRUE(install.write());
  jet::Connection connection;
  ASSERT_TRUE(connection.open(install.root() + "/TZ001/ZW2013.MDB", "QWZP"));
  grid::GridModel grid;
  ASSERT_TRUE(AppropriationList(connection)
                  .QueryAppropriations(AppropriationMode::Detail, QDate(2013, 5, 1),
                                       QDate(2013, 5, 31), false, grid));
  ASSERT_EQ(grid.rowCount(), 4);
  EXPECT_EQ(Row(grid, 1), QStringList({"00000002", "2013-05-03", "110101-工商银行", "乙", "后",
                                       "2.00"}));
  EXPECT_EQ(grid.cellText(2, 4), "先");
  // 2 + 1 = 3.00; the 100 of May 2012 and the other months are not counted.
  EXPECT_EQ(Row(grid, 3), QStringList({"合    计", "", "", "", "", "3.00"}));
}

// Groups by full code in text order: 110101, 11010101, 110102, then 199 and 210101 in rows 4 and
// 5; 110101 sums 1,200.50 + 1,000,000 from two appropriations.
TEST_F(AppropriationTest, BankSummarySumsEachBankOnce) {
  AppropriationList list(connection);
  ASSERT_TRUE(list.QueryAppropriations(AppropriationMode::BankSummary, QDate(2013, 1, 1),
                                       QDate(2013, 12, 31), false, grid));
  ASSERT_EQ(grid.rowCount(), 7);
  EXPECT_EQ(Row(grid, 0), QStringList({"拨款银行", "拨款金额"}));
  EXPECT_EQ(Row(grid, 1), QStringList({"110101-工商银行", "1,001,200.50"}));
  EXPECT_EQ(Row(grid, 2), QStringList({"11010101-工行专户", "800.00"}));
  EXPECT_EQ(Row(grid, 3), QStringList({"110102-农业银行", "3,000.00"}));
  // Every appropriation of the year, 00000229's 3,000 included.
  EXPECT_EQ(Row(grid, 6), QStringList({"合    计", "1,005,017.50"}));
  EXPECT_EQ(grid.cellAlignment(6, 1), grid::AlignRight);
  EXPECT_EQ(AppropriationList::TotalText(grid), "1,005,017.50");

  // Only appropriations already turned into vouchers of the year.
  list.QueryAppropriations(AppropriationMode::BankSummary, QDate(2013, 1, 1), QDate(2013, 12, 31),
                           true, grid);
  ASSERT_EQ(grid.rowCount(), 3);
  EXPECT_EQ(Row(grid, 1), QStringList({"110101-工商银行", "1,001,200.50"}));
  // In the summary the count is of bank rows: two posted appropriations under one bank give 1.
  EXPECT_EQ(AppropriationList::ListedCount(grid), 1);
}

// Appropriations without a bank code, stored empty or NULL, are summed in
// their own groups: the bank summary's total is the detail list's.
TEST(AppropriationListBanks, BanksWithoutCodeKeepTheirOwnTotals) {
  PalvexInstall install;
  install.addAccountSet("001", "机关");
  // Codes 110101, empty twice and NULL: 13 + 8 + 4 + 11 = 36.
  install.addYear("001", 2013)
      .account("10101", "工商银行")
      .appropriation({"00000001", QDate(2013, 5, 3), "110101", "甲", "一", 13, ""})
      .appropriation({"00000002", QDate(2013, 5, 4), "", "乙", "二", 8, ""})
      .appropriation({"00000003", QDate(2013, 5, 5), "", "丙", "三", 4, ""})
      .appropriation({"00000004", QDate(2013, 5, 6), "NULL", "丁", "四", 11, ""})
      .edit([](std::vector<jet::TableData>& tables) {
        // Only the bank code was written as "NULL", so this turns that cell into a real database
        // null after the rows are built.
        for (auto& t : tables)
          if (t.name == "T_bkpz")
            for (auto& row : t.rows)
              if (row[4].toString() == "NULL") row[4] = QVariant();
      });
  ASSERT_TRUE(install.write());
  jet::Connection connection;
  ASSERT_TRUE(connection.open(install.root() + "/TZ001/ZW2013.MDB", "QWZP"));
  AppropriationList list(connection);
  grid::GridModel detail, banks;
  ASSERT_TRUE(list.QueryAppropriations(AppropriationMode::Detail, QDate(2013, 5, 1),
                                       QDate(2013, 5, 31), false, detail));
  ASSERT_TRUE(list.QueryAppropriations(AppropriationMode::BankSummary, QDate(2013, 5, 1),
                                       QDate(2013, 5, 31), false, banks));
  EXPECT_EQ(AppropriationList::TotalText(detail), "36.00");
  EXPECT_EQ(AppropriationList::TotalText(banks), "36.00");
  double listed = 0;
  // Summing the bank rows shows no group was dropped from the listing.
  for (int r = 1; r < banks.rowCount() - 1; ++r)
    listed += text::ParseAmountText(banks.cellText(r, 1));
  EXPECT_DOUBLE_EQ(listed, 36);
  // The coded bank is the last row before the totals, after the groups without a code.
  EXPECT_EQ(Row(banks, banks.rowCount() - 2), QStringList({"110101-工商银行", "13.00"}));
}

TEST_F(AppropriationTest, EmptyAndImpossibleRangesLeaveTheTotalsRow) {
  AppropriationList list(connection);
  for (auto mode : {AppropriationMode::Detail, AppropriationMode::BankSummary}) {
    // January and February hold no appropriation.
    ASSERT_TRUE(list.QueryAppropriations(mode, QDate(2013, 1, 1), QDate(2013, 2, 28), false, grid));
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.cellText(1, 0), "合    计");
    EXPECT_EQ(AppropriationList::TotalText(grid), "0.00");
    EXPECT_EQ(AppropriationList::ListedCount(grid), 0);
    // A start after the end: no month, nothing listed.
    ASSERT_TRUE(list.QueryAppropriations(mode, QDate(2013, 12, 1), QDate(2013, 3, 1), false, grid));
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(AppropriationList::TotalText(grid), "0.00");
  }
  // A range across years must fail and leave the grid untouched, as the marker text shows.
  grid.setCellText(1, 1, "kept");
  EXPECT_FALSE(list.QueryAppropriations(AppropriationMode::BankSummary, QDate(2012, 12, 1),
                                        QDate(2013, 1, 31), false, grid));
  EXPECT_EQ(grid.cellText(1, 1), "kept");
  // Before any query the grid has no totals row.
  AppropriationList::SetUpAppropriationGrid(AppropriationMode::Detail, grid);
  EXPECT_EQ(AppropriationList::ListedCount(grid), 0);
  EXPECT_EQ(AppropriationList::TotalText(grid), "0.00");
}

TEST_F(AppropriationTest, AdvancedQuerySelectsByNumbersAndBank) {
  AppropriationList list(connection);
  // Each chart account as "code [name]", in code order.
  EXPECT_EQ(list.ListPayingBankItems(), QStringList({"101 [银行存款]", "10101 [工商银行]",
                                                     "1010101 [工行专户]", "10102 [农业银行]"}));
  // No bank: every bank beginning with "1", in any month.
  list.RunAdvancedAppropriationQuery(AppropriationMode::Detail, "00000229", "00000241", "", grid);
  // Numbers 00000229 to 00000241 cover all six, but 210101 does not begin with 1: 1,005,017.50 - 7
  // = 1,005,010.50 over five rows, the last 00000240.
  ASSERT_EQ(grid.rowCount(), 7);
  EXPECT_EQ(grid.cellText(1, 0), "00000229");
  EXPECT_EQ(grid.cellText(5, 0), "00000240");
  EXPECT_EQ(AppropriationList::TotalText(grid), "1,005,010.50");

  // A bank selects codes of a 1 followed by its code, so 10101 takes in 110101 and 11010101 but
  // not 110102: 1,200.50 + 1,000,000 + 800 = 1,002,000.50.
  list.RunAdvancedAppropriationQuery(AppropriationMode::BankSummary, "00000230", "00000232",
                                     "10101", grid);
  ASSERT_EQ(grid.rowCount(), 4);
  EXPECT_EQ(Row(grid, 1), QStringList({"110101-工商银行", "1,001,200.50"}));
  EXPECT_EQ(Row(grid, 2), QStringList({"11010101-工行专户", "800.00"}));
  EXPECT_EQ(Row(grid, 3), QStringList({"合    计", "1,002,000.50"}));

  // Numbers are values, not statement text.
  list.RunAdvancedAppropriationQuery(AppropriationMode::Detail, "0' or '1'='1", "0", "", grid);
  EXPECT_EQ(grid.rowCount(), 2);
  // Numbers 0 to z span every appropriation, so the empty result shows "%" is taken as literal
  // text, not as a pattern.
  list.RunAdvancedAppropriationQuery(AppropriationMode::Detail, "0", "z", "%", grid);
  EXPECT_EQ(grid.rowCount(), 2);
}

// The dates open on the year of the first account set.
TEST_F(AppropriationTest, WindowQueriesItsOwnYearAndShowsTheTotals) {
  AppropriationWindow window(context);
  EXPECT_EQ(window.windowTitle(), "拨款情况【Palvex】");
  auto* from = window.findChild<QDateEdit*>("日期框1");
  auto* to = window.findChild<QDateEdit*>("日期框2");
  EXPECT_EQ(from->date(), QDate(2013, 1, 1));
  EXPECT_EQ(to->date(), QDate(2013, 12, 31));
  EXPECT_TRUE(window.findChild<QRadioButton*>("单选框1")->isChecked());
  EXPECT_EQ(window.grid().columnCount(), 6);

  // A child window pointed the shared connection at the other set.
  ASSERT_TRUE(context.sharedConnection.open(install.root() + "/TZ002/ZW2013.MDB", "QWZP"));
  Click(window, "按钮1");
  // Six appropriations of set 001 plus header and totals, whatever set the shared connection held.
  EXPECT_EQ(window.grid().rowCount(), 8);
  EXPECT_EQ(window.statusText(1), "6 笔");
  EXPECT_EQ(window.statusText(3), "1,005,017.50 元");

  // Switching the mode empties the grid at once.
  Click(window, "单选框2");
  // Only the header remains, with the summary's two columns.
  EXPECT_EQ(window.grid().rowCount(), 1);
  EXPECT_EQ(window.grid().columnCount(), 2);
  EXPECT_EQ(window.statusText(1), "0 笔");
  EXPECT_EQ(window.statusText(3), "0.00 元");
  // Only the two posted appropriations, both under 110101.
  window.findChild<QCheckBox*>("选择框1")->setChecked(true);
  Click(window, "按钮1");
  EXPECT_EQ(window.grid().rowCount(), 3);
  EXPECT_EQ(window.statusText(3), "1,001,200.50 元");

  // A start in December 2012 crosses the year, so the window warns and keeps the grid.
  from->setDate(QDate(2012, 12, 1));
  Click(window, "按钮1");
  EXPECT_EQ(ui.messages, QStringList({"不能跨年度查询！"}));
  EXPECT_EQ(window.grid().rowCount(), 3);

  // A set without years: the query finds nothing, whatever the connection held.
  from->setDate(QDate(2013, 1, 1));
  auto* tree = window.findChild<QTreeWidget*>("树型框");
  // Child 2 of the first top-level item is TZ003, which has no year database.
  tree->setCurrentItem(tree->topLevelItem(0)->child(2));
  ASSERT_EQ(tree->currentItem()->text(0), "TZ003[]");
  ASSERT_TRUE(context.sharedConnection.open(install.root() + "/TZ001/ZW2013.MDB", "QWZP"));
  Click(window, "按钮1");
  // Header and a zero totals row.
  EXPECT_EQ(window.grid().rowCount(), 2);
  EXPECT_EQ(window.statusText(3), "0.00 元");
}

TEST_F(AppropriationTest, AdvancedDialogRunsInTheWindowAndStaysOpen) {
  AppropriationWindow window(context);
  // The dialog below still lists all four banks, so its list does not come through the shared
  // connection.
  context.sharedConnection.close();
  Click(window, "按钮3");
  AppropriationQueryDialog* dialog = window.queryDialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->windowTitle(), "高级查询");
  auto* banks = dialog->findChild<QComboBox*>("组合框1");
  EXPECT_EQ(banks->count(), 4);
  // No bank chosen: the query takes every code beginning with 1.
  EXPECT_EQ(banks->currentIndex(), -1);
  dialog->findChild<QLineEdit*>("编辑框2")->setText("00000241");

  Click(*dialog, "按钮1");
  EXPECT_EQ(window.grid().rowCount(), 7);  // every bank beginning with "1"

  banks->setCurrentIndex(banks->findText("10102 [农业银行]"));
  // The dialog's mode buttons also switch the window's mode.
  Click(*dialog, "单选框2");
  Click(*dialog, "按钮1");
  EXPECT_TRUE(window.findChild<QRadioButton*>("单选框2")->isChecked());
  EXPECT_FALSE(window.findChild<QRadioButton*>("单选框1")->isChecked());
  EXPECT_EQ(Row(window.grid(), 1), QStringList({"110102-农业银行", "3,000.00"}));
  EXPECT_EQ(window.statusText(1), "1 笔");
  // Running a query leaves the dialog open; only its second button closes it.
  EXPECT_TRUE(dialog->isVisible());

  Click(*dialog, "按钮2");
  EXPECT_FALSE(dialog->isVisible());
  // The dialog is deleted through a deferred delete; once that runs, queryDialog returns null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(window.queryDialog());
}

TEST_F(AppropriationTest, SealRegisterTakesTheCountAndTotalOfTheGrid) {
  // Copied into the run directory from SetUp, where the window looks for the form.
  ASSERT_TRUE(
      QFile::copy(ORVESSA_SOURCE_DIR "/Template/SYYZ.grd", programDir.path() + "/SYYZ.grd"));
  AppropriationWindow window(context);
  Click(window, "按钮1");
  // Read before and after printing, so the date check holds even if midnight falls in between.
  const QDate today = QDate::currentDate();
  Click(window, "按钮4");
  EXPECT_TRUE(ui.messages.isEmpty());
  // The scripted UI records the print dialog instead of showing it.
  EXPECT_EQ(ui.modalDialogs, QStringList({"QPrintDialog"}));
  grid::GridModel& form = window.sealRegister();
  EXPECT_EQ(form.cellText(3, 3), "用印日期");
  EXPECT_TRUE(form.cellText(3, 4) == text::ShortDateText(today) ||
              form.cellText(3, 4) == text::ShortDateText(QDate::currentDate()));
  EXPECT_EQ(form.cellText(5, 0), "用印事由");
  // The count and total of the six-row detail query above.
  EXPECT_EQ(form.cellText(5, 2), "资金拨付 6 笔  金额合计 1,005,017.50 元");

  // Before a query of the new mode there is nothing to count.
  Click(window, "单选框2");
  Click(window, "按钮4");
  // A mode switch empties the grid, so the form shows 0 and 0.00.
  EXPECT_EQ(form.cellText(5, 2), "资金拨付 0 笔  金额合计 0.00 元");

  // Without the form the user is told, and nothing is printed.
  ASSERT_TRUE(QFile::remove(programDir.path() + "/SYYZ.grd"));
  ui.modalDialogs.clear();
  Click(window, "按钮4");
  EXPECT_EQ(ui.messages, QStringList({"出错,无法打开印章审批登记模块！"}));
  // No print dialog is opened without the form.
  EXPECT_TRUE(ui.modalDialogs.isEmpty());
}

}  // namespace
}  // namespace palvex
