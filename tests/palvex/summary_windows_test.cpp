/*
 * Drives two report windows, the account summary and the balance sheet, over an install with sets
 * 001 (years 2012 and 2013), 002 (2013 only, cash 7777) and 003 (a folder without years). Each
 * window loads figures on a button press from its own chosen year, whatever the shared connection
 * holds, removes its progress window once done, and exports the loaded figures to an xlsx that is
 * then opened. The tests also check titles, the default year and end month, and that a year-less
 * set shows nothing.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "common/app_context.h"
#include "common/progress_window.h"
#include "palvex/balance_sheet_window.h"
#include "palvex/palvex_account_summary_window.h"
#include "support/fixtures.h"
#include "support/scripted_ui.h"
#include "support/xlsx_dump.h"

namespace palvex {
namespace {

using fixtures::PalvexInstall;

template <typename T>
T* Find(QWidget& window, const char* name) {
  T* control = window.findChild<T*>(QString::fromUtf8(name));
  EXPECT_TRUE(control) << name;
  return control;
}

void Click(QWidget& window, const char* name) {
  if (auto* button = Find<QPushButton>(window, name)) QTest::mouseClick(button, Qt::LeftButton);
}

void Choose(QComboBox* box, const QString& text) {
  const int index = box->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  box->setCurrentIndex(index);
  emit box->activated(index);
}

void ChooseSet(QWidget& window, const QString& itemText) {
  auto* tree = Find<QTreeWidget>(window, "树型框");
  const auto items = tree->findItems(itemText, Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(items.size(), 1) << itemText.toStdString();
  tree->setCurrentItem(items.first());
}

QString SheetCell(const QString& path, const char* cell) {
  const QJsonObject dump = testsupport::DumpXlsx(path);
  // A dump error fails the test with its text before the cell is read.
  EXPECT_FALSE(dump.contains("error")) << dump["error"].toString().toStdString();
  // Reads one cell's value from the first sheet of the dumped workbook.
  return dump["sheets"][0]["cells"][QString::fromLatin1(cell)]["v"].toVariant().toString();
}

class SummaryWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install.addAccountSet("001", "机关").addAccountSet("002", "乡镇").addAccountSet("003", "空");
    install.addYear("001", 2012).account("101", "现金", "借", 100.0);
    install.addYear("001", 2013)
        .account("101", "现金", "借", 1000.0)
        .account("201", "应缴款", "贷", 0.0)
        .monthTotals("101", 2, 0.0, 250.0);
    // The 7777 in set 002 would show if a window read through a connection moved onto that set.
    install.addYear("002", 2013).account("101", "现金", "借", 7777.0);
    ASSERT_TRUE(install.write());
    QDir(install.root()).mkpath("TZ003");
    context.palvexInstallDir = install.installDir();
    // The run directory ends with a slash and lies in a temporary folder.
    context.runDirectory = programDir.path() + "/";
  }

  PalvexInstall install;
  QTemporaryDir programDir;
  testsupport::ScriptedUi ui;
  common::AppContext context{ui};
};

TEST_F(SummaryWindowsTest, AccountSummaryLoadsItsOwnYearAndEndMonth) {
  PalvexAccountSummaryWindow window(context);
  EXPECT_EQ(window.windowTitle(), "科目汇总表【Palvex】");
  EXPECT_EQ(Find<QLabel>(window, "标签5")->text(), "科  目  汇  总  表");
  EXPECT_EQ(Find<QLabel>(window, "标签3")->text(), "查询账套：TZ001[机关]");
  auto* years = Find<QComboBox>(window, "组合框2");
  auto* months = Find<QComboBox>(window, "组合框1");
  EXPECT_EQ(years->currentText(), "2013");
  // Twelve end months, with 12 chosen by default.
  ASSERT_EQ(months->count(), 12);
  EXPECT_EQ(months->currentText(), "12");
  // Nothing is loaded on opening.
  EXPECT_EQ(window.grid().rowCount(), 1);

  Click(window, "按钮3");
  // Header plus the two accounts.
  ASSERT_EQ(window.grid().rowCount(), 3);
  EXPECT_EQ(window.grid().cellText(1, 5), "250.00");
  EXPECT_EQ(window.grid().cellText(1, 6), "750.00");
  // The progress window is gone and the controls answer again.
  EXPECT_FALSE(window.findChild<common::ProgressWindow*>());
  // Buttons and tree are enabled again after the load.
  EXPECT_TRUE(Find<QPushButton>(window, "按钮3")->isEnabled());
  EXPECT_TRUE(Find<QTreeWidget>(window, "树型框")->isEnabled());

  // Another end month changes nothing until the next load; the load reads
  // this window's year even when another window moved the connection.
  Choose(months, "1");
  // Choosing month 1 does not reload: the earlier 750 stays.
  EXPECT_EQ(window.grid().cellText(1, 6), "750.00");
  ASSERT_TRUE(context.sharedConnection.open(install.root() + "/TZ002/ZW2013.MDB", "QWZP"));
  Click(window, "按钮3");
  // With end month 1, month 2's 250 falls outside the period, so cash shows its opening 1,000
  // rather than set 002's 7777.
  EXPECT_EQ(window.grid().cellText(1, 3), "1,000.00");
  EXPECT_EQ(window.grid().cellText(1, 5), "");
  EXPECT_EQ(window.grid().cellText(1, 6), "1,000.00");

  // A set without years: the grid is cut, and a load shows nothing.
  ChooseSet(window, "TZ003[空]");
  // Choosing the year-less set clears the grid at once.
  EXPECT_EQ(window.grid().rowCount(), 1);
  Click(window, "按钮3");
  EXPECT_EQ(window.grid().rowCount(), 1);
  EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(SummaryWindowsTest, AccountSummaryExportNamesThePeriodOfItsFigures) {
  PalvexAccountSummaryWindow window(context);
  // End month 3 takes in month 2's 250.
  Choose(Find<QComboBox>(window, "组合框1"), "3");
  Click(window, "按钮3");
  // Choosing another year keeps the figures; the sheet still names theirs.
  Choose(Find<QComboBox>(window, "组合框2"), "2012");
  // Choosing 2012 does not reload; the 2013 figures stay.
  EXPECT_EQ(window.grid().cellText(1, 6), "750.00");
  // A name without extension; ".xlsx" is added to it.
  ui.chooseFile(programDir.path() + "/abc");
  Click(window, "按钮4");
  const QString file = programDir.path() + "/abc.xlsx";
  ASSERT_TRUE(QFileInfo::exists(file));
  // The period named is 2013 to month 3, the one loaded, not the 2012 now chosen.
  EXPECT_EQ(SheetCell(file, "D2"), "2013年3月止");
  // Account rows begin at sheet row 4.
  EXPECT_EQ(SheetCell(file, "A4"), "101");
  EXPECT_EQ(SheetCell(file, "B5"), "应缴款");
  EXPECT_TRUE(ui.openedDocuments.contains(file));
  EXPECT_TRUE(ui.messages.isEmpty());

  // Cancelled: nothing written, nothing shown.
  const int opened = ui.openedDocuments.size();
  // No file is queued, so the save is cancelled.
  Click(window, "按钮4");
  EXPECT_EQ(ui.openedDocuments.size(), opened);
  EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(SummaryWindowsTest, BalanceSheetLoadsAndExports) {
  BalanceSheetWindow window(context);
  EXPECT_EQ(window.windowTitle(), "资产负债表【Palvex】");
  EXPECT_EQ(Find<QLabel>(window, "标签5")->text(), "资  产  负  债  表");
  EXPECT_EQ(Find<QComboBox>(window, "组合框1")->currentText(), "12");
  EXPECT_EQ(window.grid().rowCount(), 1);

  // The shared connection now points at set 002's 2013 year, yet the load below still shows set
  // 001's 750.
  ASSERT_TRUE(context.sharedConnection.open(install.root() + "/TZ002/ZW2013.MDB", "QWZP"));
  Click(window, "按钮3");
  ASSERT_EQ(window.grid().rowCount(), 9);
  EXPECT_EQ(window.grid().cellText(2, 0), "101-现金");
  // 750 is the 1,000 opening less month 2's 250, with end month 12.
  EXPECT_EQ(window.grid().cellText(2, 1), "750.00");
  EXPECT_EQ(window.grid().cellText(2, 2), "201-应缴款");
  EXPECT_EQ(window.grid().cellText(8, 0), "合   计");
  EXPECT_EQ(window.grid().cellText(8, 1), "750.00");
  // 应缴款 opens at 0, so the liability total is 0.00.
  EXPECT_EQ(window.grid().cellText(8, 3), "0.00");
  EXPECT_FALSE(window.findChild<common::ProgressWindow*>());
  EXPECT_TRUE(Find<QPushButton>(window, "按钮4")->isEnabled());

  ui.chooseFile(programDir.path() + "/bs");
  Click(window, "按钮4");
  const QString file = programDir.path() + "/bs.xlsx";
  ASSERT_TRUE(QFileInfo::exists(file));
  // The period names the default end month, 12.
  EXPECT_EQ(SheetCell(file, "A2"), "2013年12月止");
  EXPECT_EQ(SheetCell(file, "A5"), "一、资产类");
  EXPECT_EQ(SheetCell(file, "C12"), "合   计");

  // Without a year of its own the sheet shows nothing, not a zero total.
  ChooseSet(window, "TZ003[空]");
  EXPECT_EQ(window.grid().rowCount(), 1);
  Click(window, "按钮3");
  // A load with no year leaves only the header, with no totals row.
  EXPECT_EQ(window.grid().rowCount(), 1);
  EXPECT_TRUE(ui.messages.isEmpty());
}

}  // namespace
}  // namespace palvex
