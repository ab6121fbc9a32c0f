/*
 * Drives the small-enterprise report window end to end through its named child widgets. The
 * fixture writes two account sets, with a 2013 year only for 002, plus a Template folder holding a
 * tool database of three formulas, and points the context at both. ScriptedUi collects messages
 * and answers file dialogs. Generate picks the end date, then runs the report for one listed set,
 * and the sets are listed by code. The later tests open the formula editor from the window and
 * read its saved rows back from the file.
 */
#include "reports/small_enterprise_report_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "common/app_context.h"
#include "common/export_outcome.h"
#include "grid/grid_model.h"
#include "reports/formula_editor_window.h"
#include "reports/small_enterprise_fill.h"
#include "support/fixtures.h"
#include "support/scripted_ui.h"
#include "workbook/biff_fixture.h"
#include "workbook/read_workbook.h"
#include "workbook/sheet_view.h"

namespace reports {
namespace {

// This reads the same way as the fill tests, but from a Workbook: first sheet only, numbers only.
std::optional<double> NumberAt(const workbook::Workbook& book, int column, int row) {
  const workbook::Cell* cell = book.sheet(0).cell(column, row);
  if (!cell || cell->type != workbook::ValueType::Number) return std::nullopt;
  return cell->number;
}

class ReportWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(run.isValid());
    // 002 is added first, yet the tree lists 001 first, so the window sorts by code; row 1 is then
    // 002, the only set with a 2013 year.
    install.addAccountSet("002", "乙-公司").addAccountSet("001", "甲");
    install.addYear("002", 2013)
        .opening("1001", 1000)
        .opening("1122", 300)
        .voucher({.date = QDate(2013, 5, 3),
                  .summary = "销售",
                  .lines = {{"1001", 200}, {"6001", 0, 200}}});
    ASSERT_TRUE(install.write());
    // The folder must exist before the tool database is written inside it.
    ASSERT_TRUE(QDir().mkpath(run.filePath("Template")));
    ASSERT_TRUE(
        fixtures::ToolDatabase()
            .formula({{"项目名称", "货币资金"}, {"公式", "1001"}, {"报表名称", "资产负债表"}})
            .formula({{"项目名称", "应收账款"}, {"公式", "1122"}, {"报表名称", "资产负债表"}})
            .formula({{"项目名称", "一、营业收入"},
                      {"公式", "6001"},
                      {"报表名称", "利润表"},
                      {"科目方向", "贷方"}})
            .write(run.filePath("Template/data.mdb")));
    context.runDirectory = run.path() + "/";
    context.durnakInstallDir = install.installDir();
  }
  // The date is set before the call so that the run sees the new end date; the tree row chooses
  // the account set.
  void Generate(SmallEnterpriseReportWindow& window, int setRow, QDate endDate) {
    window.findChild<QDateEdit*>("日期框1")->setDate(endDate);
    auto* tree = window.findChild<QTreeWidget*>("树型框1");
    window.GenerateSmallEnterpriseReport(tree->topLevelItem(setRow));
  }

  QTemporaryDir run;
  fixtures::DurnakInstall install;
  testsupport::ScriptedUi ui;
  // ui is declared before context, so it is built first and outlives it, which the reference that
  // context holds requires.
  common::AppContext context{ui};
};

TEST_F(ReportWindowTest, ListsSetsAndFillsTheBalanceSheet) {
  // The analysis the window is given runs in the analysing mode only.
  int analyses = 0;
  // The third argument stands in for the receivables analysis. The clause it receives limits
  // vouchers to the end date and keeps undated ones, which the openings are.
  SmallEnterpriseReportWindow window(
      context, nullptr, [&](QWidget&, jet::Connection& year, const QString& clause) {
        ++analyses;
        EXPECT_TRUE(year.isOpen());
        EXPECT_EQ(clause, " and (F_Date <=#2013-05-31# or F_Date is null)");
        ReceivablesPayables r;
        r.receivables[1] = 300;
        r.advancesReceived[1] = -40;
        return std::optional<ReceivablesPayables>(r);
      });
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("|").toStdString();
  auto* tree = window.findChild<QTreeWidget*>("树型框1");
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "001-甲");
  EXPECT_EQ(tree->topLevelItem(1)->text(0), "002-乙-公司");
  // No workbook of the user's: the program's own is written and shown.
  EXPECT_TRUE(QFileInfo::exists(run.filePath("Template/zcfzb.xlsx")));

  Generate(window, 1, QDate(2013, 5, 31));
  const workbook::Workbook& book = window.sheet().workbook();
  EXPECT_EQ(window.sheet().readCell(1, 3), "编制单位（公章）：乙-公司");
  EXPECT_EQ(window.sheet().readCell(5, 3), "2013-5-31");
  // 1001 opens at 1000, and the May 200 raises it to 1200 at the end date.
  EXPECT_EQ(NumberAt(book, 4, 6), 1000.0);
  EXPECT_EQ(NumberAt(book, 3, 6), 1200.0);
  EXPECT_EQ(NumberAt(book, 3, 9), 300.0);  // from the analysis, not the formula pass
  // Receivables come only from the analysis, which left index 0 unset, so the 1122 formula with
  // its 300 opening is not used here.
  EXPECT_FALSE(NumberAt(book, 4, 9));
  // The −40 advance received shows as 40 in its closing column.
  EXPECT_EQ(NumberAt(book, 7, 9), 40.0);
  EXPECT_EQ(analyses, 1);

  // Direct mode: the analysed items stay empty; a fresh template each time.
  window.findChild<QComboBox*>("组合框1")->setCurrentIndex(1);
  Generate(window, 1, QDate(2013, 5, 31));
  EXPECT_EQ(analyses, 1);
  EXPECT_FALSE(NumberAt(window.sheet().workbook(), 3, 9));

  // Saved whole under the chosen name as .xlsx, by the rule of every
  // workbook save; a cancelled dialog writes nothing.
  ui.chooseFile(run.filePath("out"));
  window.SaveReportAsExcel();
  const auto saved = workbook::ReadWorkbook(run.filePath("out.xlsx"));
  ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
  EXPECT_EQ(NumberAt(saved.workbook, 3, 6), 1200.0);
  ui.chooseFile(run.filePath("named.xls"));
  window.SaveReportAsExcel();
  EXPECT_TRUE(QFileInfo::exists(run.filePath("named.xlsx")));
  EXPECT_FALSE(QFileInfo::exists(run.filePath("named.xls.xlsx")));
  EXPECT_EQ(ui.fileDialogFilters.last(), common::WorkbookFileFilter());
  // This third save is the cancelled dialog spoken of above, and it must raise no message.
  window.SaveReportAsExcel();
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("|").toStdString();
}

// Each report type shows the user's own Excel 97 workbook of its name (any
// letter case); the balance sheet's analysing mode runs the window's own
// analysis. None of the program's workbooks is written.
TEST_F(ReportWindowTest, TakesTheUsersWorkbookOfEachReport) {
  using namespace workbook_test;
  // Each user file is a BIFF8 stream with two labels in column 1: the one in row 0 names the file
  // and the one in row 6 holds the item. LabelCell takes the row first, while readCell takes the
  // column first.
  const struct {
    const char* file;
    const char* item;
  } reports[] = {{"ZCFZB.XLS", "货币资金"}, {"Llb.xls", "一、营业收入"}, {"xjllb.xls", "现金"}};
  for (const auto& r : reports) {
    QFile user(run.filePath("Template/") + r.file);
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write(Xls(Biff8Stream({}, LabelCell(0, 1, QStringLiteral("用户的") + r.file) +
                                       LabelCell(6, 1, QString::fromUtf8(r.item)))));
  }
  SmallEnterpriseReportWindow window(context);
  auto* type = window.findChild<QComboBox*>("组合框2");
  // setCurrentIndex alone does not emit activated, which Qt sends only for picks made by the user,
  // so the test emits it to make the window load the chosen type's workbook.
  for (int t = 0; t < 3; ++t) {
    type->setCurrentIndex(t);
    emit type->activated(t);
    EXPECT_EQ(window.sheet().readCell(1, 0), QStringLiteral("用户的") + reports[t].file);
    Generate(window, 1, QDate(2013, 5, 31));
    const workbook::Workbook& book = window.sheet().workbook();
    // Balance sheet: cash opens at 1000, and the receivables of 300 come from the window's own
    // analysis, matching the 1122 opening. Income statement: the May 200 is the year's only
    // revenue.
    if (t == 0) {
      EXPECT_EQ(NumberAt(book, 4, 6), 1000.0);
      EXPECT_EQ(NumberAt(book, 3, 9), 300.0);  // receivables, from the analysis
    } else if (t == 1) {
      EXPECT_EQ(NumberAt(book, 3, 6), 200.0);
    }
  }
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("|").toStdString();
  // No .xlsx in Template means the program wrote none of its own workbooks while a user's .xls of
  // each name was there.
  EXPECT_TRUE(QDir(run.filePath("Template")).entryList({"*.xlsx"}, QDir::Files).isEmpty());
}

// Both columns show 200 because the May 3 sale is the only income in the month and in the year.
TEST_F(ReportWindowTest, IncomeStatementAndMissingYear) {
  SmallEnterpriseReportWindow window(context);
  auto* type = window.findChild<QComboBox*>("组合框2");
  type->setCurrentIndex(1);
  emit type->activated(1);
  Generate(window, 1, QDate(2013, 5, 31));
  EXPECT_EQ(window.sheet().readCell(1, 6), "一、营业收入");
  EXPECT_EQ(NumberAt(window.sheet().workbook(), 3, 6), 200.0);
  EXPECT_EQ(NumberAt(window.sheet().workbook(), 4, 6), 200.0);

  // 002 has no 2014 year, so a message names the set and the year, and the sheet is the freshly
  // loaded template with no numbers.
  Generate(window, 1, QDate(2014, 1, 31));
  EXPECT_EQ(ui.messages.value(0), "002-乙-公司 不存在 2014年度 数据！");
  EXPECT_FALSE(NumberAt(window.sheet().workbook(), 3, 6));  // the template, freshly loaded
}

TEST_F(ReportWindowTest, MissingDatabasesAreReported) {
  QFile::remove(run.filePath("Template/data.mdb"));
  context.durnakInstallDir = run.filePath("nowhere") + "/";
  SmallEnterpriseReportWindow window(context);
  // Each missing database gives its own failure, the tool database first; the second message names
  // QMSYSTEM, and no sets are listed.
  EXPECT_EQ(ui.messageHeads(), (QStringList{"失败_data", "失败_Vantoro"}));
  EXPECT_TRUE(ui.messages[1].contains("QMSYSTEM")) << ui.messages[1].toStdString();
  EXPECT_EQ(window.findChild<QTreeWidget*>("树型框1")->topLevelItemCount(), 0);
  // The editor then finds nothing and cannot save.
  FormulaEditorWindow* editor = window.ShowFormulaEditor();
  // With no formulas loaded, only the header row is there, and a typed row still cannot be saved
  // without an open database.
  EXPECT_EQ(editor->grid().rowCount(), 1);
  editor->grid().setRowCount(2);
  editor->grid().setCellText(1, 0, "货币资金");
  EXPECT_FALSE(editor->SaveReportFormulas());
  EXPECT_EQ(ui.messages.last(), "设置失败\n数据库没有打开");
}

TEST_F(ReportWindowTest, FormulaEditorRefusesWhatIsNoAccountCode) {
  SmallEnterpriseReportWindow window(context);
  FormulaEditorWindow* editor = window.ShowFormulaEditor();
  EXPECT_EQ(editor->windowTitle(), "公 式");
  grid::GridModel& g = editor->grid();
  ASSERT_EQ(g.rowCount(), 3);
  // Row 1 uses a full-width comma and passes. Row 2's semicolon is refused, and the message names
  // the row, the item, the formula and the bad character.
  g.setCellText(1, 1, "1001，1012");  // full-width comma: accepted
  g.setCellText(2, 1, "1122;1123");
  ui.messages.clear();
  EXPECT_FALSE(editor->SaveReportFormulas());
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_TRUE(ui.messages[0].startsWith("第2行“应收账款”的取数科目“1122;1123”中有“;”"))
      << ui.messages[0].toStdString();

  // Reopened from the file, both stored formulas are unchanged, so every row is checked before
  // anything is written.
  jet::Connection fresh;
  ASSERT_TRUE(fresh.open(run.filePath("Template/data.mdb")));
  const auto rows = LoadReportFormulas(fresh, ReportType::BalanceSheet);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].formula, "1001");  // nothing saved, not even the good row
  EXPECT_EQ(rows[1].formula, "1122");
}

TEST_F(ReportWindowTest, FormulaEditorAddsChangesAndDeletesRows) {
  SmallEnterpriseReportWindow window(context);
  FormulaEditorWindow* editor = window.ShowFormulaEditor();
  EXPECT_EQ(editor->windowTitle(), "公 式");
  grid::GridModel& g = editor->grid();
  ASSERT_EQ(g.rowCount(), 3);
  EXPECT_EQ(g.cellText(0, 1), "取数科目");
  EXPECT_EQ(g.cellText(1, 0), "货币资金");
  EXPECT_EQ(g.cellText(2, 2), "资产负债表");

  // Grid row 0 is the header, so row 1 is 货币资金. Inserting at cursor row 2 pushes 应收账款 to row 3,
  // which is then deleted.
  g.setCellText(1, 1, "1001, 1002");  // changed
  g.setCursor(2, 0);
  editor->InsertFormulaRow();  // added before 应收账款
  g.setCellText(2, 0, "存 货");
  g.setCellText(2, 1, "1403");
  g.deleteRow(3);  // 应收账款 deleted
  ASSERT_TRUE(editor->SaveReportFormulas());
  EXPECT_EQ(ui.messages.last(), "设置成功");

  // Read back through the engine from the file.
  jet::Connection fresh;
  ASSERT_TRUE(fresh.open(run.filePath("Template/data.mdb")));
  const auto rows = LoadReportFormulas(fresh, ReportType::BalanceSheet);
  // Blanks are dropped on save, so "1001, 1002" is stored as "1001,1002" and "存 货" as "存货"; the
  // income statement's single row is left alone.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].item, "货币资金");
  EXPECT_EQ(rows[0].formula, "1001,1002");
  EXPECT_EQ(rows[1].item, "存货");
  EXPECT_EQ(LoadReportFormulas(fresh, ReportType::IncomeStatement).size(), 1u);

  // A formula longer than its column is refused with the reason; the saved
  // rows stay as they were.
  g.setCellText(1, 1, QString(300, u'1'));
  EXPECT_FALSE(editor->SaveReportFormulas());
  EXPECT_TRUE(ui.messages.last().startsWith("设置失败\n")) << ui.messages.last().toStdString();
  EXPECT_TRUE(ui.messages.last().contains("公式")) << ui.messages.last().toStdString();
  EXPECT_TRUE(ui.messages.last().contains("255")) << ui.messages.last().toStdString();
  ASSERT_TRUE(fresh.open(run.filePath("Template/data.mdb")));
  EXPECT_EQ(LoadReportFormulas(fresh, ReportType::BalanceSheet)[0].formula, "1001,1002");
  g.setCellText(1, 1, "1001,1002");

  // The save follows the owner's report type at the moment of saving; the
  // income statement sums by side, so each of its items needs one.
  window.findChild<QComboBox*>("组合框2")->setCurrentIndex(1);
  EXPECT_FALSE(editor->SaveReportFormulas());
  EXPECT_TRUE(ui.messages.last().startsWith("第1行“货币资金”的科目方向“”不是借方或贷方"))
      << ui.messages.last().toStdString();
  // 借 is taken as 借方 and the blank in 贷 方 is dropped, giving 贷方; these two rows replace the one
  // income row stored before.
  g.setCellText(1, 3, "借");
  g.setCellText(2, 3, "贷 方");
  ASSERT_TRUE(editor->SaveReportFormulas());
  EXPECT_EQ(ui.messages.last(), "设置成功");
  ASSERT_TRUE(fresh.open(run.filePath("Template/data.mdb")));
  const auto income = LoadReportFormulas(fresh, ReportType::IncomeStatement);
  ASSERT_EQ(income.size(), 2u);
  EXPECT_EQ(income[1].report, "利润表");
  EXPECT_EQ(income[0].side, "借方");
  EXPECT_EQ(income[1].side, "贷方");
}

}  // namespace
}  // namespace reports
