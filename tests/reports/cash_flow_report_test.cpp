/*
 * Tests FillCashFlowSheet, which visits each row of a sheet and looks up the code column's text in
 * the reconciliation table. It writes a figure chosen by the row's marker into the target column,
 * in units of ten thousand, and puts the found period before a fixed title in A1. The window tests
 * drive CashFlowReportWindow through named buttons: 按钮3 asks for column letters in a modal dialog
 * and then fills, 按钮2 exports, and 按钮1 opens the shown workbook. ScriptedUi answers the dialogs,
 * messages and file choices, and each test queues its modal handler before clicking the button
 * that opens the dialog.
 */
#include "reports/cash_flow_report.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "common/app_context.h"
#include "jet/connection.h"
#include "reports/cash_flow_report_window.h"
#include "support/fixtures.h"
#include "support/scripted_ui.h"
#include "workbook/biff_fixture.h"
#include "workbook/read_workbook.h"
#include "workbook/sheet_document.h"
#include "workbook/sheet_view.h"
#include "workbook/xlsx_writer.h"

namespace reports {
namespace {

// Two accounts: 1011 with every figure the markers read, and 2001 with only a negative opening
// balance, both carrying the same period so the title has one to use.
fixtures::ToolDatabase ToolWithReconciliation() {
  fixtures::ToolDatabase tool;
  tool.reconciliation({{"科目编码", "1011"},
                       {"期初余额", 150000.0},
                       {"本期借方", 14999.0},
                       {"本期贷方", 15000.0},
                       {"本月累计金额", 1234567.0},
                       {"截止月份", "2013年12月份"}});
  tool.reconciliation({{"科目编码", "2001"}, {"期初余额", -25000.0}, {"截止月份", "2013年12月份"}});
  return tool;
}

// Code in B, marker in C, figures into H, prior year in L.
workbook::Workbook ReportSheet() {
  workbook::Workbook book;
  workbook::Sheet& s = book.addSheet("Sheet1");
  s.setText(0, 0, "old title");
  // Each row pairs a code with a marker; H is preset to 77 and L to 88 on every row, so a row left
  // alone keeps 77, and L shows whether the prior-year column was ever touched.
  const char* lines[][2] = {
      {"科目编码", ""},  // row 1: a header text is looked up too
      {"1011", "期初"},  {"1011", "借方"}, {"1011", "贷方"},
      {"1011", "期末"},  {"1011", "余额"},  // row 6: no such marker
      {"9999", "期初"},                     // row 7: no such code
      {"", "期初"},                         // row 8: no code, untouched
      {"2001", "期初"},                     // row 9: negative
      {"10'11", "期初"},                    // row 10: a quote in the code stays a literal
  };
  for (int i = 0; i < int(std::size(lines)); ++i) {
    s.setText(1, i + 1, QString::fromUtf8(lines[i][0]));
    s.setText(2, i + 1, QString::fromUtf8(lines[i][1]));
    s.setNumber(7, i + 1, 77);
    s.setNumber(11, i + 1, 88);
  }
  return book;
}

TEST(FillCashFlowSheetTest, FillsEveryCodedRowByItsMarker) {
  jet::Connection connection;
  ASSERT_TRUE(connection.openTables(ToolWithReconciliation().tables()));
  jet::RecordSet records(connection);
  workbook::SheetDocument view;
  view.setWorkbook(ReportSheet());
  QStringList failures;
  int rowsDone = 0;
  // Code column 1 (B) and target column 7 (H); the callbacks collect failure messages and count
  // every visited row.
  const QString period = FillCashFlowSheet(
      view, records, 1, 7, {[&](const QString& m) { failures << m; }, [&] { ++rowsDone; }});

  EXPECT_EQ(period, "2013年12月份");
  EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
  EXPECT_EQ(rowsDone, view.rowCount());
  EXPECT_EQ(view.readCell(0, 0), "2013年12月份 财政国库库款情况月报");
  // Traced by marker: 150000 becomes 15, 14999 becomes 1 and 15000 becomes 2 after rounding to ten
  // thousands, 期末 takes 本月累计金额 so 1234567 becomes 123, and 2001's -25000 becomes -3. The header
  // row, the unknown marker, the unknown code and the quoted code all get 0, and only the codeless
  // row keeps 77.
  const char* expectedH[] = {"0", "15", "1", "2", "123", "0", "0", "77", "-3", "0"};
  for (int i = 0; i < int(std::size(expectedH)); ++i) {
    EXPECT_EQ(view.readCell(7, i + 1), expectedH[i]) << "row " << i + 2;
    EXPECT_EQ(view.readCell(11, i + 1), "88") << "prior-year column, row " << i + 2;
  }
}

TEST(FillCashFlowSheetTest, NoCodeFoundLeavesThePeriodEmpty) {
  jet::Connection connection;
  ASSERT_TRUE(connection.openTables(fixtures::ToolDatabase().tables()));
  jet::RecordSet records(connection);
  workbook::SheetDocument view;
  view.setWorkbook(ReportSheet());
  // With an empty reconciliation table the period comes back empty, the title is still written
  // with a leading space, and a coded row is set to 0 rather than left alone.
  EXPECT_EQ(FillCashFlowSheet(view, records, 1, 7), "");
  EXPECT_EQ(view.readCell(0, 0), " 财政国库库款情况月报");
  EXPECT_EQ(view.readCell(7, 2), "0");
}

TEST(FillCashFlowSheetTest, FailedLookUpIsReportedAndLeavesTheRow) {
  jet::Connection connection;  // a database without the reconciliation table
  ASSERT_TRUE(connection.openTables({jet::ToolSystemTable()}));
  jet::RecordSet records(connection);
  workbook::SheetDocument view;
  workbook::Workbook book;
  workbook::Sheet& s = book.addSheet("Sheet1");
  s.setText(1, 1, "1011");
  s.setText(2, 1, "期初");
  s.setNumber(7, 1, 5);
  view.setWorkbook(book);
  QStringList failures;
  FillCashFlowSheet(view, records, 1, 7, {[&](const QString& m) { failures << m; }, {}});
  // The statement, then the engine's reason on the next line.
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(
      failures[0].startsWith("查询数据失败:select * from 科目对账表 where 科目编码='1011'\n"))
      << failures[0].toStdString();
  EXPECT_TRUE(failures[0].contains("科目对账表", Qt::CaseInsensitive));
  // The failed row keeps its 5, while the title is still written with an empty period.
  EXPECT_EQ(view.readCell(7, 1), "5");
  EXPECT_EQ(view.readCell(0, 0), " 财政国库库款情况月报");
}

// Each test gets its own run directory holding an empty Template folder, which is where the window
// looks for data.mdb and the report workbook.
class CashFlowReportWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    context.runDirectory = dir.path() + "/";
    QDir(dir.path()).mkpath("Template");
  }
  QString templateDir() const { return dir.filePath("Template"); }
  // The column-letter dialog confirmed with the section's defaults (B, H, L).
  void confirmColumnLetters() {
    ui.onModal([this](QDialog& dialog) {
      dialog.findChild<QPushButton*>("超级按钮1")->click();
      return dialog.result();
    });
  }
  void fill(QWidget& window) {
    confirmColumnLetters();
    click(window, "按钮3");
  }
  void click(QWidget& window, const char* name) {
    auto* button = window.findChild<QPushButton*>(QString::fromUtf8(name));
    ASSERT_TRUE(button) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // ui is declared before context because context binds to it, and members are built in
  // declaration order.
  QTemporaryDir dir;
  testsupport::ScriptedUi ui;
  common::AppContext context{ui};
};

TEST_F(CashFlowReportWindowTest, FillsTheAuthoredTemplateFromTheToolDatabase) {
  ASSERT_TRUE(ToolWithReconciliation().write(templateDir() + "/data.mdb"));
  CashFlowReportWindow window(context);
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("\n").toStdString();
  // With no workbook of the user's in Template, opening the window writes the program's own
  // czkkyb.xlsx there.
  ASSERT_TRUE(QFile::exists(templateDir() + "/czkkyb.xlsx"));
  fill(window);
  EXPECT_EQ(window.sheet().readCell(0, 0), "2013年12月份 财政国库库款情况月报");
  // The template's lines: opening, inflow, outflow, closing of 1011.
  EXPECT_EQ(window.sheet().readCell(7, 3), "15");
  EXPECT_EQ(window.sheet().readCell(7, 4), "1");
  EXPECT_EQ(window.sheet().readCell(7, 5), "2");
  EXPECT_EQ(window.sheet().readCell(7, 6), "123");
  EXPECT_EQ(window.sheet().readCell(7, 1), "本期累计数");  // no code beside the heading

  // The chosen name has no extension and the saved file is read back as report.xlsx; the out
  // folder only has to exist by the time of the save.
  ui.chooseFile(dir.filePath("out/report"));
  QDir(dir.path()).mkpath("out");
  click(window, "按钮2");
  const workbook::ReadResult saved = workbook::ReadWorkbook(dir.filePath("out/report.xlsx"));
  ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
  EXPECT_EQ(saved.workbook.sheet(0).cell(7, 6)->number, 123);
  EXPECT_EQ(saved.workbook.sheet(0).cell(0, 0)->text, "2013年12月份 财政国库库款情况月报");

  click(window, "按钮1");
  // 按钮1 hands the shown workbook's path to the UI to open, not the exported copy.
  EXPECT_EQ(ui.openedDocuments, QStringList{templateDir() + "/czkkyb.xlsx"});
}

// The user's own workbook, an Excel 97 file under the name in any letter
// case, is shown, filled and opened for editing; none of the program's is written.
TEST_F(CashFlowReportWindowTest, TheUsersWorkbookIsUsedAsItStands) {
  using namespace workbook_test;
  ASSERT_TRUE(ToolWithReconciliation().write(templateDir() + "/data.mdb"));
  QFile user(templateDir() + "/CZKKYB.XLS");
  ASSERT_TRUE(user.open(QIODevice::WriteOnly));
  // A BIFF8 sheet with a title, one coded line and 88 in L2; after the fill, H2 gets 15 and L2
  // keeps 88.
  user.write(Xls(Biff8Stream({}, LabelCell(0, 0, "old title") + LabelCell(1, 1, "1011") +
                                     LabelCell(1, 2, "期初") + NumberCell(1, 11, 88))));
  user.close();
  CashFlowReportWindow window(context);
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("\n").toStdString();
  EXPECT_EQ(window.sheet().readCell(0, 0), "old title");
  fill(window);
  EXPECT_EQ(window.sheet().readCell(7, 1), "15");
  EXPECT_EQ(window.sheet().readCell(11, 1), "88");
  click(window, "按钮1");
  EXPECT_EQ(ui.openedDocuments, QStringList{templateDir() + "/CZKKYB.XLS"});
  // Only the user's file is in Template afterwards, so no .xlsx was written beside it.
  EXPECT_EQ(QDir(templateDir()).entryList({"*.xls*"}, QDir::Files), QStringList{"CZKKYB.XLS"});
}

// A total of the user's that the program cannot recalculate is named after the fill.
TEST_F(CashFlowReportWindowTest, TotalsItCannotRecalculateAreNamed) {
  ASSERT_TRUE(ToolWithReconciliation().write(templateDir() + "/data.mdb"));
  workbook::Workbook book;
  auto& s = book.addSheet("库款");
  s.setText(1, 1, "1011");
  s.setText(2, 1, "期初");
  workbook::Cell stale;
  stale.type = workbook::ValueType::Number;
  stale.number = 999;
  // Both formulas carry a cached 999. INT(H2/2) is recomputed from the filled H2 of 15, giving 7,
  // while the INDIRECT one shows #N/A and is the one named in the message.
  s.setFormula(7, 3, "INT(H2/2)", stale);
  s.setFormula(7, 4, "H2+INDIRECT(\"H2\")", stale);
  ASSERT_TRUE(workbook::WriteXlsx(book, templateDir() + "/czkkyb.xlsx"));
  CashFlowReportWindow window(context);
  fill(window);
  EXPECT_EQ(window.sheet().readCell(7, 3), "7");
  EXPECT_EQ(window.sheet().readCell(7, 4), "#N/A");
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_TRUE(ui.messages[0].startsWith("1 个公式未能重算（第一个在“库款”表 H5："))
      << ui.messages[0].toStdString();
}

TEST_F(CashFlowReportWindowTest, ColumnLettersComeFromTheDialog) {
  ASSERT_TRUE(ToolWithReconciliation().write(templateDir() + "/data.mdb"));
  CashFlowReportWindow window(context);
  ui.onModal([this](QDialog& dialog) {
    dialog.findChild<QLineEdit*>("编辑框3")->setText("J");  // the current-period column
    dialog.findChild<QPushButton*>("超级按钮1")->click();
    return dialog.result();
  });
  click(window, "按钮3");
  EXPECT_EQ(ui.modalDialogs, QStringList{"ColumnLetterDialog"});
  // With J as the current-period letter, the opening figure lands in J4 and H4 stays empty.
  EXPECT_EQ(window.sheet().readCell(9, 3), "15");
  EXPECT_EQ(window.sheet().readCell(7, 3), "");

  // ui.messages then holds exactly that one line.
  context.codeColumnLetter = "";  // never confirmed, then closed: no column to read
  click(window, "按钮3");
  EXPECT_EQ(ui.messages, QStringList{"列名须是一个字母"});
}

TEST_F(CashFlowReportWindowTest, CancelledOrFailedExportSavesNothingAndSaysSo) {
  ASSERT_TRUE(ToolWithReconciliation().write(templateDir() + "/data.mdb"));
  CashFlowReportWindow window(context);
  // chooseFile was never called, so the save dialog returns no name and the export ends without a
  // message.
  click(window, "按钮2");  // no file chosen: cancelled
  EXPECT_TRUE(ui.messages.isEmpty());
  // The directory does not exist, so the write fails and a message starting with 保存失败 is shown.
  ui.chooseFile(dir.filePath("missing/dir/report.xls"));
  click(window, "按钮2");
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_TRUE(ui.messages[0].startsWith("保存失败")) << ui.messages[0].toStdString();
}

TEST_F(CashFlowReportWindowTest, UnreachableToolDatabaseIsReportedAndNoWorkbookShown) {
  CashFlowReportWindow window(context);
  // Without data.mdb, the constructor reports one connection failure naming the file and shows an
  // empty sheet.
  EXPECT_EQ(ui.messageHeads(), QStringList{"数据库连接失败"});
  EXPECT_TRUE(ui.messages[0].contains("data.mdb")) << ui.messages[0].toStdString();
  EXPECT_EQ(window.sheet().rowCount(), 0);
  fill(window);  // no rows to visit and no sheet to write the title on
  EXPECT_EQ(ui.messages.size(), 1);
  // A failed connection also leaves Template without the program's czkkyb.xlsx.
  EXPECT_FALSE(QFile::exists(templateDir() + "/czkkyb.xlsx"));
}

}  // namespace
}  // namespace reports
