/*
 * Drives the three ledger windows through widgets found by object name. ScriptedUi records
 * messages, modal dialogs, chosen files and opened documents in place of real dialogs. The fixture
 * writes set 001 with 2012 and 2013, set 002 with only 2013, and set 003 as an empty directory,
 * then points the context's install and run directories at them. The tests check which set and
 * year a window opens on, how the code box and account combo lead to an account, and that each
 * window queries its own year file after the shared connection moves. They also cover damaged
 * files, the detail ledger opened by double-click, the picker, the cross-year search and the
 * exports.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "common/account_picker_dialog.h"
#include "common/app_context.h"
#include "grid/grid_view.h"
#include "palvex/detail_ledger_window.h"
#include "palvex/general_ledger_window.h"
#include "palvex/palvex_cross_year_ledger_window.h"
#include "support/fixtures.h"
#include "support/keys.h"
#include "support/scripted_ui.h"
#include "support/show_counter.h"

namespace palvex {
namespace {

using fixtures::PalvexInstall;
using fixtures::Voucher;

// EXPECT rather than ASSERT, since fatal gtest assertions need a void function. A missing control
// records a failure and returns null, and Click checks for null.
template <typename T>
T* Find(QWidget& window, const char* name) {
  T* control = window.findChild<T*>(QString::fromUtf8(name));
  EXPECT_TRUE(control) << name;
  return control;
}

void Click(QWidget& window, const char* name) {
  if (auto* button = Find<QPushButton>(window, name)) QTest::mouseClick(button, Qt::LeftButton);
}

// setCurrentIndex alone does not emit activated, which Qt emits only for user choices, so it is
// emitted here to run the window's handler.
void Choose(QComboBox* box, const QString& text) {
  const int index = box->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  box->setCurrentIndex(index);
  emit box->activated(index);
}

// The match must be exact, recursive and unique, so "TZ001[机关]" cannot also hit the root or
// another set.
void ChooseSet(QWidget& window, const QString& itemText) {
  auto* tree = Find<QTreeWidget>(window, "树型框");
  const auto items = tree->findItems(itemText, Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(items.size(), 1) << itemText.toStdString();
  tree->setCurrentItem(items.first());
}

class LedgerWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install.addAccountSet("001", "机关").addAccountSet("002", "乡镇").addAccountSet("003", "空");
    install.addYear("001", 2012)
        .account("101", "现金", "借", 100.0)
        .account("501", "支出", "借", 0.0)
        .voucher(Voucher{QDate(2012, 5, 3), "取现", {{"101", 60, 0}, {"501", 0, 60}}});
    install.addYear("001", 2013)
        .account("101", "现金", "借", 1000.0)
        .account("102", "银行存款", "借", 0.0)
        .account("501", "支出", "借", 0.0)
        .voucher(Voucher{QDate(2013, 2, 1), "付款", {{"101", 0, 250}, {"501", 250, 0}}});
    install.addYear("002", 2013).account("101", "现金", "借", 7777.0);
    ASSERT_TRUE(install.write());
    // TZ003 gets a directory but no year file, so it is listed as a set with no years.
    QDir(install.root()).mkpath("TZ003");
    context.palvexInstallDir = install.installDir();
    context.runDirectory = programDir.path() + "/";
  }

  PalvexInstall install;
  QTemporaryDir programDir;
  testsupport::ScriptedUi ui;
  common::AppContext context{ui};
};

TEST_F(LedgerWindowsTest, GeneralLedgerOpensTheFirstSetsLastYear) {
  GeneralLedgerWindow window(context);
  EXPECT_EQ(window.windowTitle(), "总账【Palvex】");
  auto* tree = Find<QTreeWidget>(window, "树型框");
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "所有账套");
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), 3);
  // The window starts on the first set and its last year, 2013, and opens the shared connection on
  // that file.
  EXPECT_EQ(tree->currentItem()->text(0), "TZ001[机关]");
  EXPECT_EQ(Find<QLabel>(window, "标签3")->text(), "查询账套：TZ001[机关]");
  auto* years = Find<QComboBox>(window, "组合框2");
  EXPECT_EQ(years->count(), 2);
  EXPECT_EQ(years->currentText(), "2013");
  EXPECT_EQ(window.grid().cellText(0, 0), "2013年");
  EXPECT_TRUE(context.sharedConnection.path().endsWith("TZ001/ZW2013.MDB"));
  EXPECT_TRUE(Find<QPushButton>(window, "打印按钮1")->isHidden());
  EXPECT_TRUE(ui.messages.isEmpty());

  // The root lists the years directly under the install directory: none.
  ChooseSet(window, "所有账套");
  // Choosing the root lists the years found directly under the install directory, and there are
  // none.
  EXPECT_EQ(Find<QLabel>(window, "标签3")->text(), "查询账套：所有账套");
  EXPECT_EQ(years->count(), 0);
}

TEST_F(LedgerWindowsTest, SetsAreStillListedWithoutThePublicDatabase) {
  // Without PUBLIC.mdb the one failure message is shown. The sets still come from their
  // directories, with empty names in brackets.
  ASSERT_TRUE(QFile::remove(install.root() + "/PUBLIC/PUBLIC.mdb"));
  DetailLedgerWindow window(context);
  EXPECT_EQ(ui.messages, QStringList({"数据库连接失败"}));
  EXPECT_EQ(Find<QTreeWidget>(window, "树型框")->currentItem()->text(0), "TZ001[]");
  EXPECT_EQ(window.grid().cellText(0, 0), "2013年");
}

TEST_F(LedgerWindowsTest, AYearFileThatCannotBeReadIsNamed) {
  // A half-copied year file: not even whole pages.
  QFile year(install.root() + "/TZ001/ZW2013.MDB");
  // Cutting 100 bytes leaves a last page only in part. The message names the damaged file's path.
  ASSERT_TRUE(year.resize(year.size() - 100));
  GeneralLedgerWindow window(context);
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_TRUE(ui.messages[0].startsWith("年度数据库已损坏：")) << ui.messages[0].toStdString();
  EXPECT_TRUE(ui.messages[0].contains("TZ001/ZW2013.MDB")) << ui.messages[0].toStdString();
}

TEST_F(LedgerWindowsTest, ATableOfTheYearReadInPartIsNamedAndShowsNoFigures) {
  // The voucher lines' definition says one row more than its pages hold.
  const QString path = install.root() + "/TZ001/ZW2013.MDB";
  QFile year(path);
  ASSERT_TRUE(year.open(QIODevice::ReadWrite));
  QByteArray bytes = year.readAll();
  bool patched = false;
  // Each whole 4096-byte page is checked until one is patched.
  for (qsizetype page = 0; page + 4096 <= bytes.size() && !patched; page += 4096) {
    // The definition naming F_JIE (in UCS-2) is the voucher lines' table.
    const QByteArray def = bytes.mid(page, 4096);
    const QString column = QStringLiteral("F_JIE");
    // A page is taken only if its first byte is 0x02 and it contains "F_JIE" as UTF-16 code units.
    if (def[0] != 0x02 ||
        !def.contains(QByteArray(reinterpret_cast<const char*>(column.utf16()), column.size() * 2)))
      continue;
    const qsizetype rows = page + 16;
    quint32 count = 0;
    // The four bytes at page offset 16 are read with byte 3 as the most significant, so bytes 05
    // 00 00 00 give 5. The loop below writes 6 back low byte first.
    for (int i = 3; i >= 0; --i) count = (count << 8) | static_cast<unsigned char>(bytes[rows + i]);
    ++count;
    for (int i = 0; i < 4; ++i) bytes[rows + i] = char((count >> (8 * i)) & 0xFF);
    patched = true;
  }
  // Without such a page the file cannot be damaged this way, so the test is skipped rather than
  // failed.
  if (!patched) GTEST_SKIP() << "no voucher-line definition found";
  year.seek(0);
  year.write(bytes);
  year.close();

  DetailLedgerWindow window(context);
  // Setting the edit text and clicking query builds for 101. The message names table T_GAPD1.
  Find<QComboBox>(window, "组合框1")->setEditText("101  现金");
  Click(window, "按钮2");
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_TRUE(ui.messages[0].startsWith("年度数据库已损坏：")) << ui.messages[0].toStdString();
  EXPECT_TRUE(ui.messages[0].contains("T_GAPD1")) << ui.messages[0].toStdString();
  // No row may show the 付款 voucher line of the table read in part.
  for (int row = 0; row < window.grid().rowCount(); ++row)
    EXPECT_NE(window.grid().cellText(row, 4), "付款") << row;
}

TEST_F(LedgerWindowsTest, GeneralLedgerBuildsForTheAccountTheCodeResolvesTo) {
  GeneralLedgerWindow window(context);
  auto* code = Find<QLineEdit>(window, "科目编码框");
  // "10" plus Enter resolves to 101 and writes the full code and the "code  name" item back into
  // the boxes.
  testsupport::TypeAndEnter(code, "10");
  EXPECT_EQ(Find<QComboBox>(window, "组合框1")->currentText(), "101  现金");
  EXPECT_EQ(code->text(), "101");
  ASSERT_EQ(window.grid().rowCount(), 27);
  // Row 6 is February's cumulative row: the only movement is 250 credit, and 1000 - 250 = 750.
  EXPECT_EQ(window.grid().cellText(6, 5), "");  // February's cumulative debit
  EXPECT_EQ(window.grid().cellText(6, 6), "250.00");
  EXPECT_EQ(window.grid().cellText(6, 8), "750.00");

  // "9" matches no account, so the query shows the message and the combo is emptied.
  code->setText("9");
  Click(window, "按钮2");
  EXPECT_EQ(ui.messages, QStringList({"还没有选要查询的科目"}));
  EXPECT_EQ(Find<QComboBox>(window, "组合框1")->count(), 0);
}

TEST_F(LedgerWindowsTest, AWindowQueriesItsOwnYearOnly) {
  GeneralLedgerWindow window(context);
  Find<QLineEdit>(window, "科目编码框")->setText("101");
  // A child window re-pointed the shared connection at another set.
  ASSERT_TRUE(context.sharedConnection.open(install.root() + "/TZ002/ZW2013.MDB", "QWZP"));
  Click(window, "按钮2");
  EXPECT_EQ(window.grid().cellText(2, 8), "1,000.00");

  // A set without any year: nothing opens, and no earlier figures show.
  ChooseSet(window, "TZ003[空]");
  EXPECT_EQ(Find<QComboBox>(window, "组合框2")->count(), 0);
  Click(window, "按钮2");
  EXPECT_EQ(ui.messages, QStringList({"还没有选要查询的科目"}));
  // A direct query on a set without years clears the grid to its two header rows and adds no
  // second message.
  window.QueryChosenAccount();
  EXPECT_EQ(window.grid().rowCount(), 2);
  EXPECT_TRUE(ui.messages.size() == 1);
}

TEST_F(LedgerWindowsTest, DoubleClickHandsTheAccountSetAndYearToTheDetailLedger) {
  GeneralLedgerWindow window(context);
  // Choosing 2012 sets up the header again for that year.
  Choose(Find<QComboBox>(window, "组合框2"), "2012");
  EXPECT_EQ(window.grid().cellText(0, 0), "2012年");
  Find<QLineEdit>(window, "科目编码框")->setText("101");
  Click(window, "按钮2");
  EXPECT_EQ(window.grid().cellText(2, 8), "100.00");

  QStringList seen;
  // The hook runs in place of the modal dialog, reads what the detail window shows, and returns
  // its result. Row 2 + 1 + 8 skips the two header rows, the opening row and two rows for each of
  // January to April, which puts it on May's 取现 line. Its balance is 100 + 60 = 160.
  ui.onModal([&](QDialog& dialog) {
    auto& detail = static_cast<DetailLedgerWindow&>(dialog);
    seen << Find<QLabel>(detail, "标签3")->text()
         << Find<QComboBox>(detail, "组合框2")->currentText()
         << Find<QComboBox>(detail, "组合框1")->currentText() << detail.grid().cellText(0, 0);
    // Opening, April's rows, then May's line.
    seen << detail.grid().cellText(2 + 1 + 8, 4) << detail.grid().cellText(2 + 1 + 8, 8);
    return int(QDialog::Rejected);
  });
  auto* view = Find<grid::GridView>(window, "表格1");
  window.show();
  // The window must be shown for cellRect to place the click. A header cell is double-clicked, and
  // that still opens the detail ledger.
  const QRect header = view->cellRect(0, 4);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, header.center());
  EXPECT_EQ(ui.modalDialogs, QStringList({"DetailLedgerWindow"}));
  EXPECT_EQ(seen, QStringList(
                      {"查询账套：TZ001[机关]", "2012", "101  现金", "2012年", "取现", "160.00"}));

  // The detail ledger left the connection on its own file; the general
  // ledger goes back to its year.
  context.sharedConnection.close();
  // With the shared connection closed, the query opens the window's own 2012 file again.
  Click(window, "按钮2");
  EXPECT_EQ(window.grid().cellText(2, 8), "100.00");
}

// An empty or unknown code matches every account as a prefix: each window
// says no account is chosen and builds nothing.
TEST_F(LedgerWindowsTest, EmptyOrUnknownCodesBuildNothing) {
  GeneralLedgerWindow general(context);
  // With no code the query gives the message and keeps the two header rows.
  Click(general, "按钮2");
  EXPECT_EQ(general.grid().rowCount(), 2);
  int detailRows = -1;
  ui.onModal([&](QDialog& dialog) {
    detailRows = static_cast<DetailLedgerWindow&>(dialog).grid().rowCount();
    return int(QDialog::Rejected);
  });
  // Opening the detail ledger before any query builds nothing there and gives the second message.
  general.OpenDetailLedger();  // a double-click before any query
  EXPECT_EQ(detailRows, 2);
  EXPECT_EQ(ui.messages, QStringList(2, "还没有选要查询的科目"));

  ui.messages.clear();
  PalvexCrossYearLedgerWindow crossYear(context);
  auto* combo = Find<QComboBox>(crossYear, "组合框1");
  auto* code = Find<QLineEdit>(crossYear, "科目编码框");
  combo->setEditText("101  现金");
  code->setText("101");
  Click(crossYear, "按钮2");
  // The first build must fill rows, or the checks below could not tell an empty grid from one left
  // as it was.
  ASSERT_GT(crossYear.grid().rowCount(), 1);
  // A name typed without Enter does not build the account chosen before it.
  testsupport::TypeInto(combo, "bank");
  // The name typed without Enter clears the code box instead of building 101 again.
  Click(crossYear, "按钮2");
  EXPECT_EQ(code->text(), "");
  code->setText("9");
  Click(crossYear, "按钮2");
  EXPECT_EQ(ui.messages, QStringList(2, "还没有选要查询的科目"));
  EXPECT_EQ(crossYear.grid().rowCount(), 1);
}

TEST_F(LedgerWindowsTest, DetailLedgerQueriesTheComboAndTakesThePickerOnly) {
  DetailLedgerWindow window(context);
  EXPECT_EQ(window.windowTitle(), "明细账【Palvex】");
  EXPECT_EQ(window.grid().cellText(0, 0), "2013年");
  // The detail ledger hides the code box and takes its account from the combo or the picker.
  EXPECT_TRUE(Find<QLineEdit>(window, "科目编码框")->isHidden());
  Click(window, "按钮2");
  EXPECT_EQ(ui.messages, QStringList({"还没有选要查询的科目"}));
  EXPECT_EQ(window.grid().rowCount(), 2);

  ui.onModal([&](QDialog& dialog) {
    auto& picker = static_cast<common::AccountPickerDialog&>(dialog);
    // The picker fills its grid asynchronously, so the hook waits for the header and three
    // accounts, puts the cursor on row 1 and confirms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker.grid().rowCount() == 4; }));
    picker.grid().setCursor(1, 0);
    Click(dialog, "按钮1");
    return dialog.result();
  });
  Click(window, "按钮1");
  EXPECT_EQ(context.pickerCaller, "明细账");
  EXPECT_EQ(Find<QComboBox>(window, "组合框1")->currentText(), "101  现金");
  EXPECT_EQ(window.grid().rowCount(), 2);  // confirming builds nothing

  Click(window, "按钮2");
  // Row 5 is January's... February's 付款 line after the opening row and January's two rows: 1000 -
  // 250 = 750.
  EXPECT_EQ(window.grid().cellText(2, 8), "1,000.00");
  EXPECT_EQ(window.grid().cellText(5, 4), "付款");
  EXPECT_EQ(window.grid().cellText(5, 8), "750.00");

  // The list is filled as it drops down; choosing from it builds at once.
  auto* combo = Find<QComboBox>(window, "组合框1");
  // Dropping the list down fills it with the three accounts of 2013.
  combo->showPopup();
  combo->hidePopup();
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(1), "102  银行存款");
  combo->setCurrentIndex(1);
  // Choosing an item builds at once. 102 opens at 0.
  emit combo->activated(1);
  EXPECT_EQ(Find<QLineEdit>(window, "科目编码框")->text(), "102");
  EXPECT_EQ(window.grid().cellText(2, 8), "0.00");

  // 删除1 in the detail ledger opens the cross-year window as a modal dialog.
  Click(window, "删除1");
  EXPECT_EQ(ui.modalDialogs.last(), "PalvexCrossYearLedgerWindow");
}

TEST_F(LedgerWindowsTest, CrossYearSearchPickAndBuild) {
  PalvexCrossYearLedgerWindow window(context);
  // The year boxes default to the first and last years found, 2012 and 2013, with month 12.
  EXPECT_EQ(Find<QComboBox>(window, "起始年框")->currentText(), "2012");
  EXPECT_EQ(Find<QComboBox>(window, "终止年框")->currentText(), "2013");
  EXPECT_EQ(Find<QComboBox>(window, "终止月框")->currentText(), "12");
  auto* combo = Find<QComboBox>(window, "组合框1");
  auto* code = Find<QLineEdit>(window, "科目编码框");
  auto* list = Find<grid::GridView>(window, "表格2");
  EXPECT_TRUE(list->isHidden());

  // A name plus Enter searches. Its hits fill the second grid, a header and one row, and the list
  // is shown.
  testsupport::TypeAndEnter(combo, "现金");
  EXPECT_FALSE(list->isHidden());
  EXPECT_EQ(code->text(), "0");
  ASSERT_EQ(window.searchGrid().rowCount(), 2);
  EXPECT_EQ(window.searchGrid().cellText(1, 1), "现金");
  EXPECT_EQ(window.grid().rowCount(), 1);  // a search builds nothing

  // With no cursor row in the hit list, picking shows the message.
  window.PickSearchHit();
  EXPECT_EQ(ui.messages, QStringList({"未选择要查询的科目！"}));
  window.searchGrid().setCursor(1, 0);
  window.PickSearchHit();
  EXPECT_EQ(combo->currentText(), "101  现金");
  EXPECT_EQ(code->text(), "101");
  EXPECT_TRUE(list->isHidden());

  // The build starts with 2012's 101 at 100.00 and ends on 2013 rows. The shared connection is
  // left on the last year's file and the progress bar is hidden again.
  Click(window, "按钮2");
  EXPECT_EQ(window.grid().cellText(1, 0), "2012");
  EXPECT_EQ(window.grid().cellText(1, 9), "100.00");
  const int rows = window.grid().rowCount();
  EXPECT_EQ(window.grid().cellText(rows - 1, 0), "2013");
  EXPECT_TRUE(context.sharedConnection.path().endsWith("ZW2013.MDB"));
  EXPECT_TRUE(Find<QProgressBar>(window, "进度条1")->isHidden());

  // Another item's whole text typed once the list was dropped down, then the
  // query button: leaving the box does not choose the item and build it first.
  combo->showPopup();
  combo->hidePopup();
  // ShowCounter counts how often the progress bar is shown, one per build.
  testsupport::ShowCounter builds(Find<QProgressBar>(window, "进度条1"));
  testsupport::TypeInto(combo, "501  支出");
  Click(window, "按钮2");
  // Exactly one build, for 501 (opening 0), means leaving the box did not trigger a build of its
  // own first.
  EXPECT_EQ(builds.shows, 1);
  EXPECT_EQ(code->text(), "501");
  EXPECT_EQ(window.grid().cellText(1, 9), "0.00");

  // A quote and a percent sign in the search find nothing, and the earlier hits stay in the list.
  testsupport::TypeAndEnter(combo, "xyz'%");
  EXPECT_EQ(ui.messages.last(), "未找到!");
  EXPECT_EQ(window.searchGrid().rowCount(), 2);  // keeps its earlier rows
}

TEST_F(LedgerWindowsTest, CrossYearChecksTheCodeInTheStartYearsChart) {
  PalvexCrossYearLedgerWindow window(context);  // 2012 to 2013; 102 opened in 2013
  auto* combo = Find<QComboBox>(window, "组合框1");
  auto* code = Find<QLineEdit>(window, "科目编码框");
  const auto query = [&](const QString& account, const QString& accountCode) {
    combo->setEditText(account);
    code->setText(accountCode);
    Click(window, "按钮2");
    return window.grid().rowCount();
  };
  // 102 is absent from 2012's chart, so a 2012 to 2013 query shows the message and leaves only the
  // header row.
  EXPECT_EQ(query("102  银行存款", "102"), 1);
  // A build leaves the connection on 2013: the start year still decides.
  EXPECT_GT(query("101  现金", "101"), 1);
  EXPECT_EQ(query("102  银行存款", "102"), 1);
  EXPECT_EQ(ui.messages, QStringList(2, "还没有选要查询的科目"));
  // With 2013 as the start year 102 builds, its first row is 2013, and no new message is added.
  Choose(Find<QComboBox>(window, "起始年框"), "2013");
  EXPECT_GT(query("102  银行存款", "102"), 1);
  EXPECT_EQ(window.grid().cellText(1, 0), "2013");
  EXPECT_EQ(ui.messages.size(), 2);
}

TEST_F(LedgerWindowsTest, ExportsWriteWorkbooksAndShowThem) {
  GeneralLedgerWindow general(context);
  Find<QLineEdit>(general, "科目编码框")->setText("101");
  Click(general, "按钮2");
  // The scripted save name ends in .xls, but the general ledger's export writes .xlsx next to it.
  ui.chooseFile(programDir.path() + "/zz.xls");
  Click(general, "删除2");
  EXPECT_TRUE(QFileInfo::exists(programDir.path() + "/zz.xlsx"));
  EXPECT_EQ(ui.messages.last(), "排版导出完成,请按保存!");

  PalvexCrossYearLedgerWindow crossYear(context);
  // The cross-year export writes quick.xls for a grid of only the header row and opens it through
  // the UI.
  crossYear.grid().setRowCount(1);
  ui.chooseFile(programDir.path() + "/quick");
  Click(crossYear, "删除1");
  EXPECT_TRUE(QFileInfo::exists(programDir.path() + "/quick.xls"));
  EXPECT_TRUE(ui.openedDocuments.contains(programDir.path() + "/quick.xls"));
  const int opened = ui.openedDocuments.size();
  Click(crossYear, "删除1");  // cancelled: nothing written or opened
  EXPECT_EQ(ui.openedDocuments.size(), opened);
}

}  // namespace
}  // namespace palvex
