/*
 * Tests the Durnak account summary window against a fixture install with three sets: Tz001 with
 * years 2012 and 2013, Tz002 with 2013, and Tz003 with no year at all. Each test builds the window
 * on an AppContext whose ScriptedUi records messages, file choices and opened documents. The tests
 * drive controls by object name: 按钮3 loads the grid, 按钮1 saves it into the 科目对账表 table of
 * Template/data.mdb, and 按钮4 exports an xlsx. Saves are checked by reading that table back, so a
 * refused or failed save must leave the seeded rows in place.
 */
#include "durnak/durnak_account_summary_window.h"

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
#include "jet/jet_writer.h"
#include "jet/tool_database_schema.h"
#include "support/fixtures.h"
#include "support/scripted_ui.h"
#include "support/xlsx_dump.h"

namespace durnak {
namespace {

using fixtures::DurnakInstall;

// Looks a child up by object name and records a non-fatal failure naming it when absent; the null
// it then returns is left for the caller to handle.
template <typename T>
T* Find(QWidget& window, const char* name) {
  T* control = window.findChild<T*>(QString::fromUtf8(name));
  EXPECT_TRUE(control) << name;
  return control;
}

void Click(QWidget& window, const char* name) {
  // A missing button has already been reported by Find, so the click is simply skipped.
  if (auto* button = Find<QPushButton>(window, name)) QTest::mouseClick(button, Qt::LeftButton);
}

// setCurrentIndex does not emit activated, the user-choice signal, so it is emitted by hand to run
// the window's handlers; the ASSERT only returns from this helper.
void Choose(QComboBox* box, const QString& text) {
  const int index = box->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  box->setCurrentIndex(index);
  emit box->activated(index);
}

// Makes a set in the window's tree current, which switches the chooser to that set; the text must
// match exactly one item anywhere in the tree.
void ChooseSet(QWidget& window, const QString& itemText) {
  auto* tree = Find<QTreeWidget>(window, "树型框");
  const auto items = tree->findItems(itemText, Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(items.size(), 1) << itemText.toStdString();
  tree->setCurrentItem(items.first());
}

class DurnakAccountSummaryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set 003 is given no year, so choosing Tz003 later has no year database to open and reports a
    // connection failure.
    install.addAccountSet("001", "机关").addAccountSet("002", "乡镇").addAccountSet("003", "空");
    install.addYear("001", 2012).account("101", "现金").opening("101", 1);
    // 2013 for Tz001: opening debit of 1000 on 101, a March voucher moving 250 from 201 into 101,
    // and a November voucher moving 40 back; through March, 101 closes at 1000 + 250 = 1250 and
    // 201 at 250.
    install.addYear("001", 2013)
        .account("101", "现金")
        .account("201", "应缴款")
        .opening("101", 1000)
        .voucher({.date = QDate(2013, 3, 5),
                  .summary = "收款",
                  .lines = {{"101", 250}, {"201", 0, 250}}})
        .voucher({.date = QDate(2013, 11, 5),
                  .summary = "付款",
                  .lines = {{"201", 40}, {"101", 0, 40}}});
    // Tz002's 7777 appears in no expected figure, so a load that read Tz002's file would show up
    // at once.
    install.addYear("002", 2013).account("101", "现金").opening("101", 7777);
    ASSERT_TRUE(install.write());
    // Only the directory is created, so Tz003 is listed as a set but holds no year file.
    QDir(install.root()).mkpath("DBServer/Tz003");
    context.durnakInstallDir = install.installDir();
    // runDirectory ends in a slash because Template/data.mdb is resolved beneath it.
    context.runDirectory = programDir.path() + "/";
    QDir(programDir.path()).mkpath("Template");
    toolPath = programDir.filePath("Template/data.mdb");
  }

  // Seeds the reconciliation table with one row whose code is "old", so tests can tell whether a
  // save replaced the rows or kept them.
  void WriteToolDatabase() {
    ASSERT_TRUE(fixtures::ToolDatabase()
                    .reconciliation({{"科目编码", "old"}, {"截止月份", "旧"}})
                    .write(toolPath));
  }

  // Returns one column of the stored reconciliation table, or an empty list plus a recorded
  // failure when the table cannot be read.
  QStringList StoredColumn(const char* column) {
    const auto table = fixtures::ExportTable(toolPath, "科目对账表");
    EXPECT_TRUE(table);
    return table ? fixtures::ExportColumn(*table, column) : QStringList();
  }

  DurnakInstall install;
  QTemporaryDir programDir;
  QString toolPath;
  testsupport::ScriptedUi ui;
  // ui is declared before context, so it is already constructed when context takes it.
  common::AppContext context{ui};
};

TEST_F(DurnakAccountSummaryWindowTest, LoadsItsOwnYearAndSavesTheFiguresWithTheirPeriod) {
  WriteToolDatabase();
  // A fresh window opens Tz001's last year, defaults to month 12, and holds only the header row.
  DurnakAccountSummaryWindow window(context);
  EXPECT_EQ(window.windowTitle(), "科目汇总表【Durnak】");
  EXPECT_EQ(Find<QLabel>(window, "标签3")->text(), "查询账套：Tz001");
  EXPECT_EQ(Find<QPushButton>(window, "按钮1")->text(), "存到报表取数");
  auto* years = Find<QComboBox>(window, "起始年框");
  auto* months = Find<QComboBox>(window, "组合框1");
  EXPECT_EQ(years->currentText(), "2013");
  ASSERT_EQ(months->count(), 12);
  EXPECT_EQ(months->itemText(0), "01");
  EXPECT_EQ(months->currentText(), "12");
  EXPECT_EQ(window.grid().rowCount(), 1);

  // The load reads this window's year even when another window moved the
  // shared connection.
  Choose(months, "03");
  // Moves the shared connection to Tz002's file, standing in for another window, before the load
  // runs.
  ASSERT_TRUE(context.sharedConnection.open(install.root() + "/DBServer/Tz002/QMERP2013"));
  Click(window, "按钮3");
  // Header plus the rows for 101 and 201; row 1 is 101 with opening 1,000.00, March debit 250.00
  // in columns 4 and 6, and closing 1,250.00.
  ASSERT_EQ(window.grid().rowCount(), 3);
  EXPECT_EQ(window.grid().cellText(1, 3), "1,000.00");
  EXPECT_EQ(window.grid().cellText(1, 4), "250.00");
  EXPECT_EQ(window.grid().cellText(1, 6), "250.00");
  EXPECT_EQ(window.grid().cellText(1, 8), "1,250.00");
  // The load leaves no progress window behind and re-enables its button.
  EXPECT_FALSE(window.findChild<common::ProgressWindow*>());
  EXPECT_TRUE(Find<QPushButton>(window, "按钮3")->isEnabled());

  // Another month after the load: the stored rows still name the month
  // their figures belong to.
  Choose(months, "12");
  Click(window, "按钮1");
  EXPECT_EQ(ui.messages, QStringList({"完成"}));
  EXPECT_EQ(StoredColumn("科目编码"), QStringList({"101", "201"}));
  // The rows carry March, the month of the load, not December, the month now chosen in the box.
  EXPECT_EQ(StoredColumn("截止月份"), QStringList({"2013年03月份", "2013年03月份"}));
  const QStringList closing = StoredColumn("本月累计金额");
  ASSERT_EQ(closing.size(), 2);
  EXPECT_DOUBLE_EQ(closing[0].toDouble(), 1250);
  EXPECT_DOUBLE_EQ(closing[1].toDouble(), 250);

  // The export names the same period.
  ui.chooseFile(programDir.path() + "/summary");
  Click(window, "按钮4");
  const QString file = programDir.path() + "/summary.xlsx";
  ASSERT_TRUE(QFileInfo::exists(file));
  const QJsonObject dump = testsupport::DumpXlsx(file);
  // A4 holds the first account code and D2 holds a period naming the loaded year.
  EXPECT_EQ(dump["sheets"][0]["cells"]["A4"]["v"].toVariant().toString(), "101");
  EXPECT_TRUE(dump["sheets"][0]["cells"]["D2"]["v"].toVariant().toString().contains("2013"));
  EXPECT_TRUE(ui.openedDocuments.contains(file));
}

TEST_F(DurnakAccountSummaryWindowTest, AnotherSetKeepsTheFiguresALoadWithoutYearShowsNothing) {
  WriteToolDatabase();
  DurnakAccountSummaryWindow window(context);
  Click(window, "按钮3");
  ASSERT_EQ(window.grid().rowCount(), 3);
  // Tz002 opens silently and Tz003 fails, so exactly one message is expected and the grid keeps
  // its three rows.
  ChooseSet(window, "Tz002");
  ChooseSet(window, "Tz003");
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_TRUE(ui.messages[0].startsWith("连接失败\r\n")) << ui.messages[0].toStdString();
  EXPECT_EQ(window.grid().rowCount(), 3);
  // The loaded figures are still saved after the set changes.
  Click(window, "按钮1");
  EXPECT_EQ(ui.messages.last(), "完成");
  EXPECT_EQ(StoredColumn("科目编码"), QStringList({"101", "201"}));

  // With no year open, the load leaves only the header row.
  Click(window, "按钮3");
  EXPECT_EQ(window.grid().rowCount(), 1);
  // No figures to save: refused, and the table keeps the saved ones.
  Click(window, "按钮1");
  EXPECT_TRUE(ui.messages.last().startsWith("请先取数\n")) << ui.messages.last().toStdString();
  EXPECT_EQ(StoredColumn("科目编码"), QStringList({"101", "201"}));
}

TEST_F(DurnakAccountSummaryWindowTest, SavingBeforeALoadKeepsTheTable) {
  // The table holds just "old", so a refused save must leave that row.
  WriteToolDatabase();
  DurnakAccountSummaryWindow window(context);
  Click(window, "按钮1");
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_TRUE(ui.messages[0].startsWith("请先取数\n")) << ui.messages[0].toStdString();
  EXPECT_EQ(StoredColumn("科目编码"), QStringList({"old"}));
}

// WriteToolDatabase is not called here, so data.mdb does not exist for the first save.
TEST_F(DurnakAccountSummaryWindowTest, FailedSavesAreToldAndLoseNothing) {
  DurnakAccountSummaryWindow window(context);
  Click(window, "按钮3");

  // No tool database.
  Click(window, "按钮1");
  ASSERT_EQ(ui.messages.size(), 1);
  // The path, and the reason on the line below.
  const QStringList lines = ui.messages[0].split('\n');
  ASSERT_EQ(lines.size(), 2) << ui.messages[0].toStdString();
  EXPECT_TRUE(lines[0].startsWith("数据库连接2失败:")) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith("data.mdb"));
  EXPECT_FALSE(lines[1].isEmpty());

  // A table whose name column is too short for "应缴款": nothing is stored.
  std::vector<jet::TableData> tables = jet::ToolDatabaseTables();
  for (auto& table : tables) {
    if (table.name != "科目对账表") continue;
    for (auto& column : table.columns)
      if (column.name == "科目名称") column.size = 2;
    // The row gets only its first column, the code, so the stored "old" row can be checked
    // afterwards.
    std::vector<QVariant> row(table.columns.size());
    row[0] = QStringLiteral("old");
    table.rows.push_back(row);
  }
  ASSERT_TRUE(jet::WriteDatabase(toolPath, tables));
  Click(window, "按钮1");
  ASSERT_EQ(ui.messages.size(), 2);
  EXPECT_TRUE(ui.messages[1].startsWith("存到报表取数失败")) << ui.messages[1].toStdString();
  EXPECT_TRUE(ui.messages[1].contains("'应缴款'"));
  EXPECT_EQ(StoredColumn("科目编码"), QStringList({"old"}));
}

}  // namespace
}  // namespace durnak
