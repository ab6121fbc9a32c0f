#include "reports/period_report_fill.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "common/app_context.h"
#include "common/export_outcome.h"
#include "reports/period_report_fill_window.h"
#include "support/fixtures.h"
#include "support/scripted_ui.h"
#include "workbook/read_workbook.h"
#include "workbook/sheet_document.h"
#include "workbook/sheet_view.h"
#include "workbook/xlsx_writer.h"

using reports::PeriodReportFillWindow;
using reports::PeriodRowIsFilled;
using reports::PeriodSection;
using testsupport::ScriptedUi;

TEST(PeriodReportFill, WhichLinesEachSectionFills) {
  const struct {
    PeriodSection section;
    const char* code;
    const char* next;
    bool filled;
  } cases[] = {
      {PeriodSection::MonthlyIncome, "101", "", false},
      {PeriodSection::MonthlyIncome, "10101", "", true},
      {PeriodSection::MonthlyIncome, "合计", "", false},
      {PeriodSection::MonthlyExpenditure, "201", "20101", false},
      {PeriodSection::MonthlyExpenditure, "20101", "20102", true},
      {PeriodSection::MonthlyExpenditure, "20103", "205", true},
      {PeriodSection::MonthlyExpenditure, "21301", "", true},  // the section's last line
      {PeriodSection::MonthlyExpenditure, "0", "", false},
      {PeriodSection::MonthlyExpenditure, "合计", "", false},
      {PeriodSection::MonthlyExpenditure, "201", "合计", false},  // two bytes a character
      {PeriodSection::TenDayIncome, "1", "", true},
      {PeriodSection::TenDayIncome, "10101", "", true},
      {PeriodSection::TenDayIncome, "201", "", false},
      {PeriodSection::TenDayIncome, "合计", "", false},
      {PeriodSection::TenDayExpenditure, "201", "", true},
      {PeriodSection::TenDayExpenditure, "9", "", true},
      {PeriodSection::TenDayExpenditure, "101", "", false},
      {PeriodSection::TenDayExpenditure, "合计", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PeriodRowIsFilled(c.section, QString::fromUtf8(c.code), QString::fromUtf8(c.next)),
              c.filled)
        << int(c.section) << " " << c.code;
}

namespace {

struct Env {
  QTemporaryDir dir;
  ScriptedUi ui;
  common::AppContext context{ui};
  Env() {
    context.runDirectory = dir.path() + "/";
    context.publicIncomePrefix = "401";
    context.fundIncomePrefix = "405";
    context.publicExpensePrefix = "501";
    context.fundExpensePrefix = "505";
  }
  bool writeDatabase() {
    QDir(dir.path()).mkpath("Template");
    auto row = [](const char* code, double month, double cumulative) {
      return fixtures::NamedValues{
          {"科目编码", code}, {"本月金额", month}, {"本月累计金额", cumulative}};
    };
    return fixtures::ToolDatabase()
        .reconciliation(row("40110101", 4999, 15000))
        .reconciliation(row("40510104", 5000, 14999))  // under the fund prefix only
        .reconciliation(row("4011", 0, 99999))         // "1": only the ten-day fill reaches it
        .reconciliation(row("50120101", -15000, 25000))
        .reconciliation(row("50520103", 30000, 8000))  // fund only: monthly report alone
        .reconciliation(row("501205", 1, 70000))       // a parent line
        .write(dir.filePath("Template/data.mdb"));
  }
  // Every column dialog answered with the section's defaults.
  void acceptColumnLetters(int times) {
    for (int i = 0; i < times; ++i)
      ui.onModal([](QDialog& d) {
        d.findChild<QPushButton*>("超级按钮1")->click();
        return int(QDialog::Accepted);
      });
  }
};

// A code per line in the default columns; the top row holds headings.
void writeTemplate(const QString& path, const QStringList& codes, int codeColumn,
                   const QStringList& more = {}, int moreColumn = 0) {
  QDir().mkpath(QFileInfo(path).path());
  workbook::Workbook book;
  auto& s = book.addSheet("报表");
  s.setText(codeColumn, 0, "编码");
  for (int r = 0; r < codes.size(); ++r) s.setText(codeColumn, r + 1, codes[r]);
  for (int r = 0; r < more.size(); ++r) s.setText(moreColumn, r + 1, more[r]);
  ASSERT_TRUE(WriteXlsx(book, path));
}

QStringList column(workbook::SheetDocument& sheet, int c, int rows) {
  QStringList texts;
  for (int r = 0; r < rows; ++r) texts << sheet.readCell(c, r);
  return texts;
}

}  // namespace

TEST(PeriodReportFill, MonthlyReportCellByCell) {
  Env env;
  ASSERT_TRUE(env.writeDatabase());
  // The user's workbook under its name in another letter case.
  writeTemplate(env.dir.filePath("Template/YB.XLS"), {"101", "10101", "10104", "10106", "1"}, 0,
                {"201", "20101", "20103", "205", "20502", "21301"}, 3);
  PeriodReportFillWindow window(env.context);
  EXPECT_TRUE(window.monthlyButton()->isChecked());
  EXPECT_EQ(window.sheet().readCell(0, 2), "10101");
  env.acceptColumnLetters(2);
  window.findChild<QPushButton*>("按钮3")->click();
  EXPECT_EQ(env.ui.messages, QStringList());
  EXPECT_EQ(env.ui.modalDialogs, QStringList({"ColumnLetterDialog", "ColumnLetterDialog"}));
  // Income into C: class lines untouched, a missing account shows 0.
  EXPECT_EQ(column(window.sheet().document(), 2, 6), QStringList({"", "", "2", "1", "0", ""}));
  // Expenditure into F: only the most detailed lines; a fund account counts.
  EXPECT_EQ(column(window.sheet().document(), 5, 7), QStringList({"", "", "3", "1", "", "0", "0"}));
  EXPECT_EQ(window.sheet().readCell(6, 2), "");  // no month column in the monthly report

  // The export goes to the chosen name as .xlsx, whole.
  env.ui.chooseFile(env.dir.filePath("report.xls"));
  window.findChild<QPushButton*>("按钮2")->click();
  const auto saved = workbook::ReadWorkbook(env.dir.filePath("report.xlsx"));
  ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
  EXPECT_EQ(env.ui.fileDialogFilters.last(), common::WorkbookFileFilter());
  EXPECT_EQ(saved.workbook.sheet(0).cell(2, 2)->number, 2);
  // Saving again under the name typed without its suffix asks first; "no" keeps it.
  const QDateTime written = QFileInfo(env.dir.filePath("report.xlsx")).lastModified();
  env.ui.chooseFile(env.dir.filePath("report"));
  window.findChild<QPushButton*>("按钮2")->click();
  EXPECT_EQ(env.ui.questions.last(), QStringLiteral("report.xlsx 已存在。\n要替换它吗？"));
  EXPECT_EQ(QFileInfo(env.dir.filePath("report.xlsx")).lastModified(), written);

  // Choosing a report reloads it from disk: the fills are gone.
  window.tenDayButton()->click();
  window.monthlyButton()->click();
  EXPECT_EQ(window.sheet().readCell(2, 2), "");
  EXPECT_FALSE(QFile::exists(env.dir.filePath("Template/yb.xlsx")));  // the user's file was used
}

// A user's Excel 97 monthly report whose totals are formulas: after the fill
// the totals show the filled lines, on screen and in the saved workbook, with
// the values LibreOffice Calc computes for it.
TEST(PeriodReportFill, TotalsOfTheUsersTemplateFollowTheFill) {
  Env env;
  ASSERT_TRUE(env.writeDatabase());
  ASSERT_TRUE(QFile::copy(ORVESSA_SOURCE_DIR "/tests/workbook/fixtures/report_totals.xls",
                          env.dir.filePath("Template/yb.xls")));
  PeriodReportFillWindow window(env.context);
  EXPECT_EQ(window.sheet().readCell(2, 7), "0");
  env.acceptColumnLetters(2);
  window.findChild<QPushButton*>("按钮3")->click();
  EXPECT_EQ(column(window.sheet().document(), 2, 7), QStringList({"", "本月累计", "2", "0", "0", "1", "0"}));

  env.ui.chooseFile(env.dir.filePath("收入.xls"));
  window.findChild<QPushButton*>("按钮2")->click();
  const auto saved = workbook::ReadWorkbook(env.dir.filePath("收入.xlsx"));
  ASSERT_TRUE(saved.ok()) << saved.error.toStdString();
  const workbook::Sheet& s = saved.workbook.sheet(0);
  const std::tuple<int, int, double> totals[] = {{2, 7, 3},  {2, 8, -242.8},  {2, 9, 66.67},
                                                 {2, 10, 1}, {2, 13, 250.55}, {2, 14, 80}};
  for (const auto& [c, r, expected] : totals) {
    EXPECT_NEAR(s.cell(c, r)->number, expected, 1e-9) << c << "," << r;
    EXPECT_EQ(window.sheet().workbook().sheet(0).cell(c, r)->number, s.cell(c, r)->number);
  }
  EXPECT_EQ(s.cell(2, 11)->text, QStringLiteral("合计3万元"));
  EXPECT_EQ(saved.workbook.sheet(1).cell(1, 0)->number, 3);
}

// Totals with functions beyond the basic ones follow the fill; one the
// program cannot recalculate shows #N/A, and the user is told which.
TEST(PeriodReportFill, TotalsItCannotRecalculateAreNamed) {
  Env env;
  ASSERT_TRUE(env.writeDatabase());
  workbook::Workbook book;
  auto& s = book.addSheet("报表");
  s.setText(0, 0, "编码");
  const QStringList codes = {"10101", "10104", "10106"};
  for (int r = 0; r < codes.size(); ++r) s.setText(0, r + 1, codes[r]);
  workbook::Cell stale;
  stale.type = workbook::ValueType::Number;
  stale.number = 999;
  s.setFormula(2, 5, "SUBTOTAL(9,C2:C4)+ROUNDUP(C2/3,0)", stale);
  s.setFormula(2, 6, "IFERROR(VLOOKUP(\"10104\",A2:C4,3,0),-1)", stale);
  s.setFormula(2, 7, "C6+INDIRECT(\"C2\")", stale);
  s.setFormula(2, 8, "C8*2", stale);
  ASSERT_TRUE(WriteXlsx(book, env.dir.filePath("Template/yb.xlsx")));

  PeriodReportFillWindow window(env.context);
  env.acceptColumnLetters(2);
  window.findChild<QPushButton*>("按钮3")->click();
  EXPECT_EQ(column(window.sheet().document(), 2, 9),
            QStringList({"", "2", "1", "0", "", "4", "1", "#N/A", "#N/A"}));
  ASSERT_EQ(env.ui.messages.size(), 1);
  EXPECT_TRUE(env.ui.messages[0].startsWith(
      "2 个公式未能重算（第一个在“报表”表 C8：=C6+INDIRECT(\"C2\")）"))
      << env.ui.messages[0].toStdString();
}

TEST(PeriodReportFill, TenDayReportCellByCell) {
  Env env;
  ASSERT_TRUE(env.writeDatabase());
  writeTemplate(env.dir.filePath("Template/xb.xls"),
                {"1", "10101", "10104", "201", "20101", "20103", "205", "合计"}, 0);
  PeriodReportFillWindow window(env.context);
  window.tenDayButton()->click();
  env.acceptColumnLetters(2);
  window.RunPeriodFills();
  EXPECT_EQ(env.ui.messages, QStringList());
  // Month into C, year to date into D; expenditure looks at the public prefix only.
  EXPECT_EQ(column(window.sheet().document(), 2, 9),
            QStringList({"", "0", "0", "1", "0", "-2", "0", "0", ""}));
  EXPECT_EQ(column(window.sheet().document(), 3, 9),
            QStringList({"", "10", "2", "1", "0", "3", "0", "7", ""}));
}

TEST(PeriodReportFill, BuiltTemplatesAreWrittenAndFilled) {
  Env env;
  ASSERT_TRUE(env.writeDatabase());
  PeriodReportFillWindow window(env.context);
  EXPECT_TRUE(QFile::exists(env.dir.filePath("Template/yb.xlsx")));
  const int rows = window.sheet().rowCount();
  ASSERT_GT(rows, 3);
  EXPECT_EQ(window.sheet().readCell(0, 2), "10101");
  env.acceptColumnLetters(2);
  window.RunPeriodFills();
  EXPECT_EQ(window.sheet().readCell(2, 2), "2");
  window.tenDayButton()->click();
  EXPECT_TRUE(QFile::exists(env.dir.filePath("Template/xb.xlsx")));
  EXPECT_EQ(window.sheet().readCell(0, 2), "10101");
}

TEST(PeriodReportFill, FailuresAreReported) {
  Env env;  // no tool database
  PeriodReportFillWindow window(env.context);
  EXPECT_EQ(env.ui.messageHeads(), QStringList({"数据库连接失败"}));
  EXPECT_EQ(window.sheet().rowCount(), 0);
  writeTemplate(env.dir.filePath("Template/xb.xls"), {"101", "201"}, 0);
  window.tenDayButton()->click();
  env.acceptColumnLetters(2);
  window.RunPeriodFills();
  EXPECT_EQ(env.ui.messageHeads(),
            QStringList({"数据库连接失败", "查询旬报收入数据失败：",
                         "查询数据失败:select * from 科目对账表 where 科目编码='501201'"}));
  for (const QString& m : env.ui.messages)  // each with its reason below
    EXPECT_GT(m.section('\n', 1).size(), 0) << m.toStdString();
  EXPECT_EQ(window.sheet().readCell(3, 1), "");

  // The fill goes on with a closed dialog's letters; no letters, no column.
  Env fresh;
  ASSERT_TRUE(fresh.writeDatabase());
  PeriodReportFillWindow other(fresh.context);
  other.RunPeriodFills();
  EXPECT_EQ(fresh.ui.messages, QStringList());
  EXPECT_EQ(other.sheet().readCell(2, 2), "");

  // A cancelled save writes nothing.
  fresh.ui.chooseFile("");
  other.SaveReportWorkbook();
  EXPECT_FALSE(QFile::exists(fresh.dir.filePath(".xlsx")));
}
