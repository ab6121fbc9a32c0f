/*
 * Drives the cross-year ledger window through its named child controls against a fixture install
 * of two account sets. Each test checks what the window shows, which year file the shared
 * connection is left on, and which messages the scripted UI records. Controls are looked up by
 * object name with Find, and Click presses a button only when Find located it, so a renamed
 * control shows up as a failed expectation rather than a crash. Each test follows one user path:
 * choosing and building an account, searching, counting builds per action, checking the code
 * against the start year's chart, failed opens, and exports.
 */
#include "durnak/durnak_cross_year_ledger_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "common/app_context.h"
#include "grid/grid_view.h"
#include "support/fixtures.h"
#include "support/keys.h"
#include "support/scripted_ui.h"
#include "support/show_counter.h"
#include "support/xlsx_dump.h"

namespace durnak {
namespace {

using fixtures::DurnakInstall;

// Searches the whole widget tree under the window for the object name. A miss is recorded as a
// failed expectation naming the control and returns null, so callers that dereference the result
// still need a name that exists.
template <typename T>
T* Find(QWidget& window, const char* name) {
  T* control = window.findChild<T*>(QString::fromUtf8(name));
  EXPECT_TRUE(control) << name;
  return control;
}

// Because it goes through Find, a missing button adds one failure and no click, not a null
// dereference.
void Click(QWidget& window, const char* name) {
  if (auto* button = Find<QPushButton>(window, name)) QTest::mouseClick(button, Qt::LeftButton);
}

class DurnakCrossYearWindowTest : public ::testing::Test {
 protected:
  // Set 001 spans 2012 to 2013, which fills the start and end year boxes, while set 002 has only
  // 2013. The 2012 chart holds the four accounts the combo later counts, two of them with a quote
  // or a percent sign in the name for the search test. The context is pointed at the install only
  // after write succeeds.
  void SetUp() override {
    install.addAccountSet("001", "机关").addAccountSet("002", "乡镇");
    install.addYear("001", 2012)
        .account("1001", "现金")
        .account("1002", "银行存款")
        .account("1003", "xyz'%户")
        .account("1004", "xyz'ab")
        .opening("1001", 100)
        .voucher({.date = QDate(2012, 5, 3), .summary = "取现", .lines = {{"1001", 60}}});
    // Account 1005 and its opening of 50 exist only in 2013, so a window whose start year is 2012
    // does not know that code.
    install.addYear("001", 2013)
        .account("1001", "现金")
        .account("1002", "银行存款")
        .account("1005", "专项存款")
        .opening("1005", 50);
    // The second set reuses code 1001 with its own name and opening, so switching sets is visible
    // both in the combo text and in the built balance.
    install.addYear("002", 2013).account("1001", "库存现金").opening("1001", 7777);
    ASSERT_TRUE(install.write());
    context.durnakInstallDir = install.installDir();
    // The export test writes its workbooks under this temporary program directory.
    context.runDirectory = programDir.path() + "/";
  }
  // Builds the forward-slash path the shared connection reports; for example Tz001 and 2012 give
  // root/DBServer/Tz001/QMERP2012.
  QString yearPath(const QString& set, int year) const {
    return install.root() + "/DBServer/" + set + "/QMERP" + QString::number(year);
  }

  DurnakInstall install;
  QTemporaryDir programDir;
  testsupport::ScriptedUi ui;
  // The context is constructed from ui, and members are initialized in declaration order, so ui
  // has to stay declared above it.
  common::AppContext context{ui};
};

TEST_F(DurnakCrossYearWindowTest, OpensTheFirstSetsStartYearAndBuildsTheChosenAccount) {
  DurnakCrossYearLedgerWindow window(context);
  EXPECT_EQ(window.windowTitle(), "跨年度明细账【Durnak】");
  EXPECT_EQ(Find<QComboBox>(window, "起始年框")->currentText(), "2012");
  EXPECT_EQ(Find<QComboBox>(window, "终止年框")->currentText(), "2013");
  EXPECT_EQ(Find<QComboBox>(window, "终止月框")->currentIndex(), 11);
  EXPECT_EQ(Find<QLabel>(window, "标签3")->text(), "查询账套：Tz001");
  // Opening the window already connects the shared connection to the first set's start year,
  // before any build.
  EXPECT_EQ(context.sharedConnection.path(), yearPath("Tz001", 2012));
  EXPECT_TRUE(ui.messages.isEmpty());

  auto* combo = Find<QComboBox>(window, "组合框1");
  auto* code = Find<QLineEdit>(window, "科目编码框");
  // The combo lists the four accounts of the 2012 chart, and the selected item's code is mirrored
  // into the code box.
  ASSERT_EQ(combo->count(), 4);
  EXPECT_EQ(combo->currentText(), "1001  现金");
  EXPECT_EQ(code->text(), "1001");

  // setCurrentIndex by itself does not emit activated, so the test emits it to stand in for a
  // user's choice, which is what triggers a build.
  combo->setCurrentIndex(0);
  emit combo->activated(0);
  const grid::GridModel& grid = window.grid();
  // Row 1 carries the opening of 100 forward, and row 2 adds the 60 voucher to reach 160. Row 5
  // starts 2013 and shows 平 in the direction column. After the build the connection is left on the
  // end year.
  ASSERT_EQ(grid.rowCount(), 6);
  EXPECT_EQ(grid.cellText(1, 5), "上年结转");
  EXPECT_EQ(grid.cellText(1, 9), "100.00");
  EXPECT_EQ(grid.cellText(2, 9), "160.00");
  EXPECT_EQ(grid.cellText(4, 5), "本月止累计");
  EXPECT_EQ(grid.cellText(5, 0), "2013");
  EXPECT_EQ(grid.cellText(5, 8), "平");
  EXPECT_EQ(context.sharedConnection.path(), yearPath("Tz001", 2013));
  // The progress bar and its label are hidden again once the build has finished.
  EXPECT_TRUE(Find<QProgressBar>(window, "进度条1")->isHidden());
  EXPECT_TRUE(Find<QLabel>(window, "标签9")->isHidden());

  // The query button takes whatever code is typed.
  code->setText("1002");
  Click(window, "按钮2");
  // Account 1002 has neither an opening nor vouchers, so it builds three rows and its balance
  // reads 平.
  EXPECT_EQ(grid.rowCount(), 3);
  EXPECT_EQ(grid.cellText(1, 8), "平");

  // A name typed without Enter, an unknown code or none builds nothing: an
  // empty code would match every account.
  testsupport::TypeInto(combo, "cash");
  Click(window, "按钮2");
  // A typed text that matches no item clears the code box before the refusal.
  EXPECT_EQ(code->text(), "");
  for (const char* typed : {"9", ""}) {
    code->setText(typed);
    Click(window, "按钮2");
  }
  // Three refusals with the same message: the typed name, the unknown code 9, and the empty code.
  EXPECT_EQ(ui.messages, QStringList(3, "未选择要查询的科目！"));
  // A refused query leaves the grid at a single row.
  EXPECT_EQ(grid.rowCount(), 1);
  ui.messages.clear();
  // An item's code typed without choosing the item still resolves to 1001 when the query button is
  // pressed.
  testsupport::TypeInto(combo, "1001");
  Click(window, "按钮2");
  EXPECT_EQ(code->text(), "1001");
  EXPECT_EQ(grid.rowCount(), 6);

  // Another set: its own years and chart.
  auto* tree = Find<QTreeWidget>(window, "树型框");
  // The first top-level item's second child is set 002. Selecting it reconnects immediately to
  // that set's only year, 2013, without building anything.
  tree->setCurrentItem(tree->topLevelItem(0)->child(1));
  EXPECT_EQ(context.sharedConnection.path(), yearPath("Tz002", 2013));
  EXPECT_EQ(combo->currentText(), "1001  库存现金");
  Click(window, "按钮2");
  EXPECT_EQ(grid.rowCount(), 2);
  // The set's opening of 7777 is shown with a thousands separator and two decimals.
  EXPECT_EQ(grid.cellText(1, 9), "7,777.00");
}

TEST_F(DurnakCrossYearWindowTest, SearchPicksFromItsOwnYear) {
  DurnakCrossYearLedgerWindow window(context);
  auto* combo = Find<QComboBox>(window, "组合框1");
  auto* code = Find<QLineEdit>(window, "科目编码框");
  auto* list = Find<grid::GridView>(window, "表格2");
  EXPECT_TRUE(list->isHidden());

  // Another window left the connection on another set's file.
  ASSERT_TRUE(context.sharedConnection.open(yearPath("Tz002", 2013)));
  // Enter in the combo runs a search instead of a build: it reveals the list grid and sets the
  // code to 0.
  testsupport::TypeAndEnter(combo, "现金");
  EXPECT_FALSE(list->isHidden());
  EXPECT_EQ(code->text(), "0");
  // The search holds a heading row and one hit. The hit's name is 现金 and not set 002's 库存现金, which
  // also contains the searched text, so the search uses the window's own year and not the
  // connection left open by another window.
  ASSERT_EQ(window.searchGrid().rowCount(), 2);
  EXPECT_EQ(window.searchGrid().cellText(1, 1), "现金");
  EXPECT_EQ(window.grid().rowCount(), 1);  // a search builds nothing

  // Picking with no row under the cursor is refused with the same message as an unknown code.
  window.PickSearchHit();
  EXPECT_EQ(ui.messages, QStringList({"未选择要查询的科目！"}));
  // Row 1 is the hit. Picking it fills both the combo and the code box and hides the list again.
  window.searchGrid().setCursor(1, 0);
  window.PickSearchHit();
  EXPECT_EQ(combo->currentText(), "1001  现金");
  EXPECT_EQ(code->text(), "1001");
  EXPECT_TRUE(list->isHidden());

  // A typed code is searched as typed: not completed to an account and built.
  testsupport::TypeAndEnter(combo, "1002");
  EXPECT_EQ(combo->currentText(), "1002");
  EXPECT_FALSE(list->isHidden());
  ASSERT_EQ(window.searchGrid().rowCount(), 2);
  EXPECT_EQ(window.searchGrid().cellText(1, 0), "1002");
  EXPECT_EQ(window.grid().rowCount(), 1);
  window.searchGrid().setCursor(1, 0);
  window.PickSearchHit();

  // Quote and percent sign are matched as written, not as a wildcard.
  testsupport::TypeAndEnter(combo, "xyz'%");
  EXPECT_FALSE(list->isHidden());
  ASSERT_EQ(window.searchGrid().rowCount(), 2);
  // Only 1003 matches. Account 1004, named xyz'ab, would also match if the percent sign acted as a
  // wildcard.
  EXPECT_EQ(window.searchGrid().cellText(1, 0), "1003");
  window.searchGrid().setCursor(1, 0);
  window.PickSearchHit();

  // Nothing found: no message, the list stays as it was and hidden.
  testsupport::TypeAndEnter(combo, "xyz'%%");
  // The count stays at 1, the message from the earlier empty pick.
  EXPECT_EQ(ui.messages.size(), 1);
  EXPECT_TRUE(list->isHidden());
  EXPECT_EQ(window.searchGrid().rowCount(), 2);
}

TEST_F(DurnakCrossYearWindowTest, OneUserActionBuildsOnce) {
  DurnakCrossYearLedgerWindow window(context);
  auto* combo = Find<QComboBox>(window, "组合框1");
  auto* code = Find<QLineEdit>(window, "科目编码框");
  // Every build shows the progress bar, so counting how often it is shown counts builds.
  testsupport::ShowCounter builds(Find<QProgressBar>(window, "进度条1"));

  // An item's whole text typed, then the query button: leaving the box for
  // the button does not choose the item and build it first.
  testsupport::TypeInto(combo, "1002  银行存款");
  Click(window, "按钮2");
  // Clicking the button moves the focus out of the combo.
  EXPECT_NE(QApplication::focusWidget(), combo);
  EXPECT_EQ(builds.shows, 1);
  EXPECT_EQ(code->text(), "1002");
  EXPECT_EQ(window.grid().rowCount(), 3);

  // Leaving the box by Tab builds nothing.
  testsupport::TypeInto(combo, "1001  现金");
  testsupport::PressKey(window, Qt::Key_Tab);
  EXPECT_EQ(builds.shows, 1);
  EXPECT_EQ(code->text(), "1002");

  // An item chosen with the arrow keys builds it, once.
  testsupport::FocusOn(combo);
  testsupport::PressKey(window, Qt::Key_Down);
  // The second show comes from this arrow-key choice; the Tab above added none.
  EXPECT_EQ(builds.shows, 2);
  EXPECT_EQ(code->text(), "1002");
  EXPECT_EQ(window.grid().rowCount(), 3);
  EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(DurnakCrossYearWindowTest, TheCodeIsCheckedInTheStartYearsChart) {
  DurnakCrossYearLedgerWindow window(context);  // 2012 to 2013; 1005 opened in 2013
  auto* code = Find<QLineEdit>(window, "科目编码框");
  // Sets the code, presses the query button, and returns the grid's row count, which is 1 when
  // nothing was built.
  const auto query = [&](const QString& accountCode) {
    code->setText(accountCode);
    Click(window, "按钮2");
    return window.grid().rowCount();
  };
  // Code 1005 is missing from the 2012 chart, so it is refused even though the 2013 file holds it.
  EXPECT_EQ(query("1005"), 1);
  // A build leaves the connection on 2013: the start year still decides.
  EXPECT_GT(query("1001"), 1);
  EXPECT_EQ(context.sharedConnection.path(), yearPath("Tz001", 2013));
  EXPECT_EQ(query("1005"), 1);
  EXPECT_EQ(ui.messages, QStringList(2, "未选择要查询的科目！"));
  auto* startYear = Find<QComboBox>(window, "起始年框");
  // With the start year moved to 2013, code 1005 passes the check and row 1 shows its opening of
  // 50.
  startYear->setCurrentIndex(startYear->findText("2013"));
  emit startYear->activated(startYear->currentIndex());
  EXPECT_EQ(query("1005"), 2);
  EXPECT_EQ(window.grid().cellText(1, 9), "50.00");
  // No new message was added by the accepted query.
  EXPECT_EQ(ui.messages.size(), 2);
}

TEST_F(DurnakCrossYearWindowTest, FailedOpensAreToldAndShowNothing) {
  {
    DurnakCrossYearLedgerWindow window(context);
    auto* tree = Find<QTreeWidget>(window, "树型框");
    // The top-level item is 所有账套, which has no year files. The window tries year 0 and reports the
    // backslash path it attempted.
    tree->setCurrentItem(tree->topLevelItem(0));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0], "连接失败\r\n" + install.installDir() + "DBServer\\所有账套\\QMERP0");
    EXPECT_EQ(Find<QLabel>(window, "标签3")->text(), "查询账套：所有账套");
    // The failed open leaves the shared connection closed instead of on the previous set's file.
    EXPECT_FALSE(context.sharedConnection.isOpen());
    Click(window, "按钮2");
    EXPECT_EQ(window.grid().rowCount(), 1);
    // The picker then lists no chart rather than another file's.
    ui.onModal([](QDialog&) { return QDialog::Rejected; });
    Click(window, "按钮1");
    EXPECT_EQ(context.pickerEdition, "Durnak");
    EXPECT_EQ(context.pickerCaller, "跨年度明细账");
    EXPECT_FALSE(context.sharedConnection.isOpen());
  }
  ui.messages.clear();
  // An install directory of a single backslash yields no sets at all, so the window reports 连接失败
  // with no path and lists no accounts.
  context.durnakInstallDir = "\\";
  DurnakCrossYearLedgerWindow window(context);
  EXPECT_EQ(ui.messages, QStringList({"连接失败"}));
  EXPECT_EQ(Find<QComboBox>(window, "组合框1")->count(), 0);
}

TEST_F(DurnakCrossYearWindowTest, ExportsWriteWorkbooksAndShowThem) {
  DurnakCrossYearLedgerWindow window(context);
  // The default account is built first so the exports have rows to write.
  Click(window, "按钮2");
  // chooseFile scripts the answer to the next file dialog.
  ui.chooseFile(programDir.path() + "/layout.xls");
  Click(window, "删除2");
  EXPECT_EQ(ui.messages.last(), "排版导出完成,请按保存!");
  // The layout export is asked for layout.xls but writes layout.xlsx, which DumpXlsx reads back as
  // JSON.
  const QJsonObject dump = testsupport::DumpXlsx(programDir.path() + "/layout.xlsx");
  ASSERT_FALSE(dump.contains("error")) << dump["error"].toString().toStdString();
  const QJsonValue cells = dump["sheets"][0]["cells"];
  // Row 6 holds grid row 1, so cells F6 and J6 are grid columns 5 and 9, and A3 carries the
  // account line.
  EXPECT_EQ(cells["A3"]["v"].toString(), "科目：1001  现金");
  EXPECT_EQ(cells["F6"]["v"].toString(), "上年结转");
  EXPECT_EQ(cells["J6"]["v"].toDouble(), 100.0);
  EXPECT_FALSE(cells.toObject().contains("K6"));  // the carried balance stays behind

  ui.chooseFile(programDir.path() + "/quick");
  Click(window, "删除1");
  // The quick export appends .xls to the bare name and then opens the written file.
  EXPECT_TRUE(QFileInfo::exists(programDir.path() + "/quick.xls"));
  EXPECT_TRUE(ui.openedDocuments.contains(programDir.path() + "/quick.xls"));
  const int opened = ui.openedDocuments.size();
  Click(window, "删除1");  // cancelled: nothing written or opened
  EXPECT_EQ(ui.openedDocuments.size(), opened);
}

}  // namespace
}  // namespace durnak
