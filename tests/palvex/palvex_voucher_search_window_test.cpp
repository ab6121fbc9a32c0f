/*
 * Drives the Palvex voucher search window through its named child controls, using an install built
 * in SetUp: account set 001 has years 2012 and 2013, and set 002 has a folder but no years.
 * Helpers find controls by object name, click buttons, and pick combo and tree items, while
 * ScriptedUi stands in for dialogs and records every message. The tests check the defaults on
 * opening, searches by content and by category, that each year is read through the window's own
 * connection rather than the shared one, layout on resize, and export and print.
 */
#include "palvex/palvex_voucher_search_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "common/app_context.h"
#include "support/fixtures.h"
#include "support/keys.h"
#include "support/scripted_ui.h"

namespace palvex {
namespace {

using fixtures::PalvexInstall;
using fixtures::Voucher;

template <typename T>
T* Find(QWidget& window, const char* name) {
  T* control = window.findChild<T*>(QString::fromUtf8(name));
  // EXPECT rather than ASSERT, so a missing control is reported by name and the test goes on with
  // a null result.
  EXPECT_TRUE(control) << name;
  return control;
}

void Click(QWidget& window, const char* name) {
  // A missing button is skipped rather than clicked.
  if (auto* button = Find<QPushButton>(window, name)) QTest::mouseClick(button, Qt::LeftButton);
}

void Choose(QComboBox* box, const QString& text) {
  const int index = box->findText(text);
  // A fatal assertion here only returns from this helper; the calling test keeps running with the
  // failure recorded.
  ASSERT_GE(index, 0) << text.toStdString();
  box->setCurrentIndex(index);
  // setCurrentIndex alone does not emit activated, the user-choice signal the window reacts to, so
  // it is emitted by hand.
  emit box->activated(index);
}

void ChooseSet(QWidget& window, const QString& itemText) {
  auto* tree = Find<QTreeWidget>(window, "树型框");
  // MatchRecursive reaches set items nested below the root; exactly one match is required so the
  // wrong set cannot be picked.
  const auto items = tree->findItems(itemText, Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(items.size(), 1) << itemText.toStdString();
  tree->setCurrentItem(items.first());
}

class VoucherSearchWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install.addAccountSet("001", "机关").addAccountSet("002", "空");
    install.addYear("001", 2012)
        .account("101", "现金")
        .account("501", "支出")
        .voucher(Voucher{QDate(2012, 5, 3), "发工资", {{"501", 60}, {"101", 0, 60}}});
    auto& year = install.addYear("001", 2013).account("101", "现金").account("50101", "工资");
    for (int month = 1; month <= 10; ++month)
      year.voucher(Voucher{QDate(2013, month, 10), "工资", {{"50101", 100.0 * month}}});
    // This cash voucher is not found by the content "工资" but is listed by a 科目号 search with empty
    // content.
    year.voucher(Voucher{QDate(2013, 11, 1), "取现", {{"101", 5}}});
    ASSERT_TRUE(install.write());
    // Set 002 gets a folder with no year file, for the year-less cases.
    QDir(install.root()).mkpath("TZ002");
    context.palvexInstallDir = install.installDir();
  }

  PalvexInstall install;
  testsupport::ScriptedUi ui;
  // ui is declared before context so it is built first; context is constructed from it.
  common::AppContext context{ui};
};

TEST_F(VoucherSearchWindowTest, OpensOnTheLastYearOfTheFirstSetAndSearchesIt) {
  PalvexVoucherSearchWindow window(context);
  EXPECT_EQ(window.windowTitle(), "记账凭证汇总查询【Palvex】");
  EXPECT_EQ(Find<QLabel>(window, "标签2")->text(), "查询账套：TZ001[机关]");
  EXPECT_EQ(Find<QComboBox>(window, "组合框1")->currentText(), "2013");
  EXPECT_EQ(Find<QDateEdit>(window, "起始日期框")->date(), QDate(2013, 1, 1));
  EXPECT_EQ(Find<QDateEdit>(window, "结束日期框")->date(), QDate(2013, 12, 31));
  EXPECT_EQ(Find<QComboBox>(window, "类别框")->currentText(), "摘要");
  EXPECT_EQ(Find<QPushButton>(window, "查找按钮1")->toolTip(), "按条件立即查询");
  // Opening runs no search: only the header row is present.
  EXPECT_EQ(window.grid().rowCount(), 1);
  // The year is the window's own; the shared connection keeps the public file.
  EXPECT_TRUE(context.sharedConnection.path().endsWith("PUBLIC/PUBLIC.mdb"));

  // Enter in the content box runs the search without clicking 查找按钮1.
  testsupport::TypeAndEnter(Find<QLineEdit>(window, "内容框"), "工资");
  EXPECT_EQ(window.grid().rowCount(), 12);  // header, ten lines, totals
  EXPECT_EQ(Find<QLabel>(window, "记录标签")->text(), "查询到 10 条凭证记录！");
  EXPECT_EQ(window.grid().cellText(1, 4), "工资");
  // Row 11 is the totals row holding the 5,500 worked out in SetUp.
  EXPECT_EQ(window.grid().cellText(11, 5), "5,500.00");
  EXPECT_TRUE(ui.messages.isEmpty());

  // Another year: its own dates and lines, whatever the shared connection holds.
  Choose(Find<QComboBox>(window, "组合框1"), "2012");
  // Choosing a year resets the date range to that year.
  EXPECT_EQ(Find<QDateEdit>(window, "起始日期框")->date(), QDate(2012, 1, 1));
  Find<QLineEdit>(window, "内容框")->clear();
  // With the shared connection closed, any result can only come from the window's own 2012
  // connection.
  context.sharedConnection.close();
  Click(window, "查找按钮1");
  // The cleared content matches everything: the single 2012 voucher has two lines, so header, two
  // lines and totals make four rows.
  EXPECT_EQ(window.grid().rowCount(), 4);
  EXPECT_EQ(window.grid().cellText(1, 7), "2012.5：0001#");
  EXPECT_EQ(window.grid().cellText(2, 4), "现金");
}

TEST_F(VoucherSearchWindowTest, MissingCategoryAndAYearThatDidNotOpen) {
  PalvexVoucherSearchWindow window(context);
  Find<QComboBox>(window, "类别框")->setEditText("");
  Click(window, "查找按钮1");
  // An empty category is refused with this message before any search, leaving the grid as it was.
  EXPECT_EQ(ui.messages, QStringList({"请选择查询类别！"}));
  EXPECT_EQ(window.grid().rowCount(), 1);

  // A set without years: the last set's lines are not shown.
  Find<QComboBox>(window, "类别框")->setEditText("科目号");
  Click(window, "查找按钮1");
  // An empty-content 科目号 search lists every 2013 line: ten salary lines and the cash line, plus
  // header and totals, make 13.
  ASSERT_EQ(window.grid().rowCount(), 13);
  ChooseSet(window, "TZ002[空]");
  // Choosing the year-less set cuts the grid back to its header at once.
  EXPECT_EQ(window.grid().rowCount(), 1);
  Click(window, "查找按钮1");
  EXPECT_EQ(ui.messages.last(), "查询记账凭证失败！");
  // The failed search still leaves a header and a totals row of zero.
  ASSERT_EQ(window.grid().rowCount(), 2);
  EXPECT_EQ(window.grid().cellText(1, 5), "0.00");
  EXPECT_EQ(Find<QLabel>(window, "记录标签")->text(), "查询到 0 条凭证记录！");
}

TEST_F(VoucherSearchWindowTest, GridAndLowerControlsFollowTheWindowSize) {
  PalvexVoucherSearchWindow window(context);
  window.show();
  window.resize(1200, 600);
  // Lets the resize reach the window's layout before geometries are read.
  QCoreApplication::processEvents();
  const QRect grid = Find<QWidget>(window, "表格1")->geometry();
  // 995 wide and 412 tall: the window less 195 on the left and 10 on the right, and less the 66
  // above, the 72 of the lower box and a further 50.
  EXPECT_EQ(grid, QRect(195, 66, 1200 - 195 - 10, 600 - 66 - 72 - 50));
  const QRect lower = Find<QWidget>(window, "分组框2")->geometry();
  EXPECT_EQ(lower, QRect(195, grid.bottom() + 1, grid.width(), 72));
  EXPECT_EQ(Find<QWidget>(window, "分组框1")->width(), grid.width());
  // The lower box spans rows 478 to 549, so a tree 550 tall ends level with it.
  EXPECT_EQ(Find<QWidget>(window, "树型框")->height(), lower.bottom() + 1);
}

TEST_F(VoucherSearchWindowTest, ExportsTheGridUnlessCancelled) {
  QTemporaryDir dir;
  PalvexVoucherSearchWindow window(context);
  Click(window, "查找按钮1");
  // No file is queued in ScriptedUi, so the save dialog counts as cancelled.
  Click(window, "导出1");  // cancelled: nothing written, nothing said
  EXPECT_TRUE(ui.messages.isEmpty());
  ui.chooseFile(dir.filePath("凭证.xls"));
  Click(window, "导出1");
  // The chosen .xls name is written as .xlsx.
  EXPECT_TRUE(QFile::exists(dir.filePath("凭证.xlsx")));
  EXPECT_TRUE(ui.messages.isEmpty());

  Click(window, "打印");
  // Printing opens exactly one modal dialog.
  EXPECT_EQ(ui.modalDialogs.size(), 1);
}

}  // namespace
}  // namespace palvex
