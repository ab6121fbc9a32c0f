/*
 * Drives the payee account window against an install where set 001 has a 2012 year holding payee
 * 009 and a 2013 year holding payees 001 and 002, and set 002 has no years. The advanced-search
 * dialog is handled in a callback that ScriptedUi runs while the modal is open, so searches are
 * checked while it is still shown. The tests check that listing follows the window's chosen year,
 * not the shared connection, that a year-less set lists nothing, and that export reports success
 * and opens the file only when the workbook was written.
 */
#include "palvex/payee_account_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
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

template <typename T>
T* Find(QWidget& window, const char* name) {
  T* control = window.findChild<T*>(QString::fromUtf8(name));
  // A missing control fails the test, but a null pointer is still returned.
  EXPECT_TRUE(control) << name;
  return control;
}

void Click(QWidget& window, const char* name) {
  if (auto* button = Find<QPushButton>(window, name)) QTest::mouseClick(button, Qt::LeftButton);
}

class PayeeAccountWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install.addAccountSet("001", "机关").addAccountSet("002", "空");
    install.addYear("001", 2012).payee({"009", "旧单位", "信用社", "1"});
    install.addYear("001", 2013)
        .payee({"001", "财政局", "工商银行", "0012345678901234567"})
        .payee({"002", "城建局", "农业银行", "6228480000000000"});
    ASSERT_TRUE(install.write());
    QDir(install.root()).mkpath("TZ002");
    context.palvexInstallDir = install.installDir();
  }

  // Collects column 0 of every row after the header, that is, the listed unit numbers.
  QStringList numbers(PayeeAccountWindow& window) {
    QStringList cells;
    for (int row = 1; row < window.grid().rowCount(); ++row)
      cells << window.grid().cellText(row, 0);
    return cells;
  }

  PalvexInstall install;
  testsupport::ScriptedUi ui;
  // context is built from ui, so ui must come first in declaration order.
  common::AppContext context{ui};
};

TEST_F(PayeeAccountWindowTest, ListsTheChosenYearsUnitsAndSearchesThem) {
  PayeeAccountWindow window(context);
  EXPECT_EQ(window.windowTitle(), "收款单位账户查询【Palvex】");
  // Opening lists the last year, 2013, of the first set.
  EXPECT_EQ(numbers(window), QStringList({"001", "002"}));

  // The handler runs while the modal dialog is open; what it returns becomes the dialog's result.
  ui.onModal([&](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "银行账户查找【Palvex】");
    auto* field = Find<QComboBox>(dialog, "组合框1");
    EXPECT_EQ(field->currentText(), "单位名称");
    testsupport::TypeAndEnter(Find<QLineEdit>(dialog, "编辑框1"), "城建");
    // "城建" is matched inside the unit name 城建局, leaving only 002.
    EXPECT_EQ(numbers(window), QStringList({"002"}));
    // The dialog stays for the next search.
    field->setCurrentText("银行账号");
    Find<QLineEdit>(dialog, "编辑框1")->setText("4567");
    Click(dialog, "按钮1");
    // "4567" occurs in 0012345678901234567 but not in 6228480000000000, so only 001 is left.
    EXPECT_EQ(numbers(window), QStringList({"001"}));
    Click(dialog, "按钮2");
    return dialog.result();
  });
  Click(window, "高级查询按钮");
  // modalDialogs records the class name of each modal dialog shown.
  EXPECT_EQ(ui.modalDialogs, QStringList({"PayeeAccountSearchDialog"}));

  // Another window moved the shared connection: the list is still this year's.
  context.sharedConnection.close();
  Click(window, "显示所有账户信息钮");
  EXPECT_EQ(numbers(window), QStringList({"001", "002"}));

  // A year chosen keeps the grid until the next listing.
  auto* years = Find<QComboBox>(window, "组合框2");
  years->setCurrentIndex(0);
  // Emitting activated is what the window reacts to; setCurrentIndex alone does not emit it.
  emit years->activated(0);
  EXPECT_EQ(numbers(window), QStringList({"001", "002"}));
  Click(window, "显示所有账户信息钮");
  // Index 0 is 2012, whose only unit is 009.
  EXPECT_EQ(numbers(window), QStringList({"009"}));

  // A set without years lists nothing, not the last set's units.
  auto* tree = Find<QTreeWidget>(window, "树型框");
  tree->setCurrentItem(tree->findItems("TZ002[空]", Qt::MatchExactly | Qt::MatchRecursive)[0]);
  // Choosing the year-less set cuts the grid to its header at once.
  EXPECT_EQ(window.grid().rowCount(), 1);
  Click(window, "显示所有账户信息钮");
  EXPECT_EQ(window.grid().rowCount(), 1);
  EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(PayeeAccountWindowTest, ExportSaysSuccessOnlyWhenSavedAndOpensTheFile) {
  QTemporaryDir dir;
  PayeeAccountWindow window(context);
  // 删除2 is the export button here; with no file queued, the save is cancelled and nothing is said.
  Click(window, "删除2");  // cancelled
  EXPECT_TRUE(ui.messages.isEmpty());

  ui.chooseFile(dir.filePath("账户.xls"));
  Click(window, "删除2");
  EXPECT_EQ(ui.messages, QStringList({"导出成功!"}));
  // The .xls name is written and opened as .xlsx.
  EXPECT_EQ(ui.openedDocuments, QStringList({dir.filePath("账户.xlsx")}));
  EXPECT_TRUE(QFile::exists(dir.filePath("账户.xlsx")));
  EXPECT_FALSE(window.findChild<QDialog*>("ProgressWindow"));

  ui.chooseFile(dir.filePath("无此目录/账户.xlsx"));
  Click(window, "删除2");
  ASSERT_EQ(ui.messages.size(), 2);
  // Writing into a missing directory gives some message other than success and opens nothing.
  EXPECT_NE(ui.messages.last(), "导出成功!");
  EXPECT_EQ(ui.openedDocuments.size(), 1);

  // A grid of its header alone exports the header row.
  auto* tree = Find<QTreeWidget>(window, "树型框");
  tree->setCurrentItem(tree->findItems("TZ002[空]", Qt::MatchExactly | Qt::MatchRecursive)[0]);
  ui.chooseFile(dir.filePath("空.xlsx"));
  Click(window, "删除2");
  // A header-only grid still exports and opens.
  EXPECT_EQ(ui.messages.last(), "导出成功!");
  EXPECT_EQ(ui.openedDocuments.last(), dir.filePath("空.xlsx"));
}

}  // namespace
}  // namespace palvex
