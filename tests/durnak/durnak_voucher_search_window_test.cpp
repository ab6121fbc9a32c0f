/*
 * Drives the voucher search window with a fixture of three sets. Set 001 has a 2012 year and a
 * 2013 year with one wage voucher per month, set 002 has a single 2013 voucher, and set 003 has no
 * year file. Choose selects a combo item and emits activated as a user's choice would, and
 * ChooseSet selects a tree item by its exact text at any depth. The tests check the window's
 * defaults, that its search reads its own year whatever the shared connection holds, how a missing
 * category and an unopenable set are reported, and export and print.
 */
#include "durnak/durnak_voucher_search_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "common/app_context.h"
#include "common/progress_window.h"
#include "support/fixtures.h"
#include "support/keys.h"
#include "support/scripted_ui.h"

namespace durnak {
namespace {

using fixtures::DurnakInstall;

template <typename T>
T* Find(QWidget& window, const char* name) {
  T* control = window.findChild<T*>(QString::fromUtf8(name));
  EXPECT_TRUE(control) << name;
  return control;
}

void Click(QWidget& window, const char* name) {
  if (auto* button = Find<QPushButton>(window, name)) QTest::mouseClick(button, Qt::LeftButton);
}

// The assertion stops the helper on a misspelt text instead of choosing index -1.
void Choose(QComboBox* box, const QString& text) {
  const int index = box->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  box->setCurrentIndex(index);
  emit box->activated(index);
}

// Exactly one match is required, so a text that appears at two levels of the tree fails.
void ChooseSet(QWidget& window, const QString& itemText) {
  auto* tree = Find<QTreeWidget>(window, "树型框");
  const auto items = tree->findItems(itemText, Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(items.size(), 1) << itemText.toStdString();
  tree->setCurrentItem(items.first());
}

class DurnakVoucherSearchWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install.addAccountSet("001", "机关").addAccountSet("002", "乡镇").addAccountSet("003", "空");
    install.addYear("001", 2012)
        .account("101", "现金")
        .voucher({.date = QDate(2012, 5, 3), .summary = "旧", .lines = {{"101", 60}}});
    // Month m's voucher moves 10 × m, so December's is 120.00.
    auto& year = install.addYear("001", 2013).account("101", "现金").account("501", "支出");
    for (int month = 1; month <= 12; ++month)
      year.voucher({.date = QDate(2013, month, 2),
                    .summary = "发工资",
                    .lines = {{"501", 10.0 * month}, {"101", 0, 10.0 * month}}});
    install.addYear("002", 2013)
        .account("101", "现金")
        .voucher({.date = QDate(2013, 5, 3), .summary = "别人的", .lines = {{"101", 1}}});
    ASSERT_TRUE(install.write());
    // Tz003 is only an empty folder, so selecting it fails to connect.
    QDir(install.root()).mkpath("DBServer/Tz003");
    context.durnakInstallDir = install.installDir();
  }

  DurnakInstall install;
  testsupport::ScriptedUi ui;
  common::AppContext context{ui};
};

TEST_F(DurnakVoucherSearchWindowTest, SearchesTheMonthsOfItsOwnYear) {
  DurnakVoucherSearchWindow window(context);
  EXPECT_EQ(window.windowTitle(), "记账凭证汇总查询【Durnak】");
  EXPECT_EQ(Find<QLabel>(window, "标签2")->text(), "查询账套：Tz001");
  EXPECT_EQ(Find<QComboBox>(window, "组合框1")->currentText(), "2013");
  EXPECT_EQ(Find<QComboBox>(window, "类别框")->currentText(), "摘要");
  auto* start = Find<QComboBox>(window, "起始框");
  auto* end = Find<QComboBox>(window, "截止框");
  EXPECT_EQ(start->currentText(), "01");
  EXPECT_EQ(end->currentText(), "12");

  // Months 3 to 5 of account 501, read from this window's year although
  // another window left the shared connection on another set.
  Choose(start, "03");
  Choose(end, "05");
  Choose(Find<QComboBox>(window, "类别框"), "科目号");
  ASSERT_TRUE(context.sharedConnection.open(install.root() + "/DBServer/Tz002/QMERP2013"));
  testsupport::TypeAndEnter(Find<QLineEdit>(window, "内容框"), "501");
  // Seven rows: a heading, the three 501 lines of months 3 to 5, two blanks, and totals of 30 + 40
  // + 50 = 120.00.
  ASSERT_EQ(window.grid().rowCount(), 7);
  EXPECT_EQ(window.grid().cellText(1, 7), "2013.3：1#");
  EXPECT_EQ(window.grid().cellText(3, 4), "支出");
  EXPECT_EQ(window.grid().cellText(6, 5), "120.00");
  EXPECT_EQ(Find<QLabel>(window, "记录标签")->text(), "查询到 3 条凭证记录！");
  // No progress window is left behind once the search has finished.
  EXPECT_FALSE(window.findChild<common::ProgressWindow*>());
  EXPECT_TRUE(Find<QPushButton>(window, "查找按钮1")->isEnabled());
  EXPECT_TRUE(ui.messages.isEmpty());

  // Choosing a year puts the months back to the whole year.
  Choose(Find<QComboBox>(window, "组合框1"), "2012");
  EXPECT_EQ(start->currentText(), "01");
  EXPECT_EQ(end->currentText(), "12");
}

TEST_F(DurnakVoucherSearchWindowTest, MissingCategoryAndAYearThatDidNotOpen) {
  DurnakVoucherSearchWindow window(context);
  // With the category text emptied, the search is refused before anything is listed or counted.
  Find<QComboBox>(window, "类别框")->setEditText("");
  Click(window, "查找按钮1");
  EXPECT_EQ(ui.messages, QStringList({"请选择查询类别！"}));
  EXPECT_EQ(window.grid().rowCount(), 1);
  EXPECT_EQ(Find<QLabel>(window, "记录标签")->text(), "");

  // A set without years: told once, and its search lists no other set's lines.
  Find<QComboBox>(window, "类别框")->setEditText("摘要");
  Click(window, "查找按钮1");
  // 24 lines are the twelve 2013 vouchers with two lines each, plus the usual four rows.
  ASSERT_EQ(window.grid().rowCount(), 24 + 4);
  // Selecting Tz003 reports the failed connect, clears the grid, and leaves the months at 01 to
  // 12.
  ChooseSet(window, "Tz003");
  ASSERT_EQ(ui.messages.size(), 2);
  EXPECT_TRUE(ui.messages[1].startsWith("连接失败\r\n")) << ui.messages[1].toStdString();
  EXPECT_EQ(window.grid().rowCount(), 1);
  EXPECT_EQ(Find<QComboBox>(window, "截止框")->currentText(), "12");
  Click(window, "查找按钮1");
  // The search on that set lists only the empty frame, with none of set 001's 2013 lines.
  ASSERT_EQ(window.grid().rowCount(), 4);
  EXPECT_EQ(window.grid().cellText(3, 5), "0.00");
  EXPECT_EQ(Find<QLabel>(window, "记录标签")->text(), "查询到 0 条凭证记录！");
  EXPECT_EQ(ui.messages.size(), 2);
}

TEST_F(DurnakVoucherSearchWindowTest, ExportsAndPrintsTheGrid) {
  QTemporaryDir dir;
  DurnakVoucherSearchWindow window(context);
  Click(window, "查找按钮1");
  Click(window, "导出1");  // cancelled: nothing written, nothing said
  EXPECT_TRUE(ui.messages.isEmpty());
  ui.chooseFile(dir.filePath("凭证.xls"));
  Click(window, "导出1");
  // An export asked for as .xls is written as .xlsx, with no message.
  EXPECT_TRUE(QFile::exists(dir.filePath("凭证.xlsx")));
  EXPECT_TRUE(ui.messages.isEmpty());

  Click(window, "打印");
  // Print opens one modal dialog, which the scripted UI records.
  EXPECT_EQ(ui.modalDialogs.size(), 1);
}

}  // namespace
}  // namespace durnak
