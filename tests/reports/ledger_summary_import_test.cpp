#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <map>

#include "common/app_context.h"
#include "reports/ledger_summary_import_window.h"
#include "support/fixtures.h"
#include "support/scripted_ui.h"
#include "workbook/sheet_view.h"
#include "workbook/xlsx_writer.h"

using reports::LedgerSummaryImportWindow;
using testsupport::ScriptedUi;

namespace {

struct Env {
  QTemporaryDir dir;
  ScriptedUi ui;
  common::AppContext context{ui};
  Env() { context.runDirectory = dir.path() + "/"; }
  QString database() const { return dir.filePath("Template/data.mdb"); }
  bool writeDatabase() {
    QDir(dir.path()).mkpath("Template");
    // A row left from an earlier import or save: every import replaces it.
    return fixtures::ToolDatabase()
        .reconciliation({{"科目编码", "99999"}, {"本月累计金额", 1.0}})
        .write(database());
  }
  // The import's column dialog answered with its defaults.
  void acceptColumnLetters() {
    ui.onModal([](QDialog& d) {
      d.findChild<QPushButton*>("超级按钮1")->click();
      return int(QDialog::Accepted);
    });
  }
};

// A summary as the fiscal system exports it: header, class line, accounts,
// a repeated code, a total; figures as text with separators or as numbers.
QString writeSummary(const QString& path) {
  workbook::Workbook book;
  auto& s = book.addSheet("总账汇总");
  const QStringList header = {"科目编码", "科目名称", "期初借方", "期初贷方", "本月借方",
                              "本月贷方", "累计借方", "累计贷方", "期末借方", "期末贷方"};
  for (int c = 0; c < header.size(); ++c) s.setText(c, 0, header[c]);
  auto line = [&](int row, const QString& code, const QString& name, const QStringList& figures) {
    s.setText(0, row, code);
    s.setText(1, row, name);
    for (int c = 0; c < figures.size(); ++c)
      if (!figures[c].isEmpty()) s.setText(c + 2, row, figures[c]);
  };
  const QStringList figures = {"1,000.00", "300.00", "50", "20", "500", "100.5", "2,000", "500"};
  line(1, "1", "资产类", figures);
  line(2, "1011", "库存现金", figures);
  line(3, "2011", "应缴财政款", figures);
  line(4, "601", "其他", {"", "4,321.5"});
  line(5, "1011", "库存现金(汇总)", {"9", "9", "9", "9", "9", "9", "9", "9"});
  line(6, "40101", "税'收", {"", "", "", "", "", "", "", "800"});
  line(7, "合计", "", figures);
  line(8, "100", "类", figures);
  line(9, "101", "款", {});
  s.setNumber(0, 10, 1012);  // a code the sheet holds as a number
  s.setText(1, 10, "银行存款");
  s.setNumber(8, 10, 12.25);
  // Numbers in cells formatted as text, as some exports hold them: each reads
  // as the number the cell shows.
  workbook::Style asText;
  asText.numberFormat = "@";
  const int textStyle = book.addStyle(asText);
  const double textLine[] = {1013, 0, 2500.5, 500, 0, 0, 0, 0, 3000, 1000};
  for (int c = 0; c < 10; ++c) {
    if (c != 1) s.setNumber(c, 11, textLine[c]);
    s.setCellStyle(c, 11, textStyle);
  }
  s.setText(1, 11, "其他货币资金");
  WriteXlsx(book, path);
  return path;
}

std::map<QString, QStringList> rowsByCode(const QString& database) {
  std::map<QString, QStringList> rows;
  auto table = fixtures::ExportTable(database, "科目对账表");
  if (!table) return rows;
  for (std::size_t i = 1; i < table->size(); ++i) rows[(*table)[i].at(0)] = (*table)[i];
  return rows;
}

// Column positions of the table as created.
enum { Code, Name, OD, OC, Opening, TD, TC, MD, MC, Month, ED, EC, Cumulative, Period };

}  // namespace

TEST(LedgerSummaryImport, ImportsNettedFiguresIntoTheToolDatabase) {
  Env env;
  ASSERT_TRUE(env.writeDatabase());
  LedgerSummaryImportWindow window(env.context);
  EXPECT_EQ(window.windowTitle(), "自动对账工具");
  env.ui.chooseFile(writeSummary(env.dir.filePath("summary.xlsx")));
  window.findChild<QPushButton*>("按钮7")->click();
  env.acceptColumnLetters();
  window.findChild<QPushButton*>("按钮8")->click();
  EXPECT_EQ(env.ui.messages, QStringList({"导入总会计科目编码成功！"}));

  const auto rows = rowsByCode(env.database());
  QStringList codes;
  for (const auto& [code, row] : rows) codes << code;
  EXPECT_EQ(codes, QStringList({"101", "1011", "1012", "1013", "2011", "40101", "601"}));

  auto number = [&](const char* code, int column) { return rows.at(code).at(column).toDouble(); };
  // The first line of a code wins; year-to-date figures go in unnetted.
  const auto& cash = rows.at("1011");
  EXPECT_EQ(cash.at(Name), "库存现金");
  EXPECT_EQ(number("1011", OD), 1000);
  EXPECT_EQ(number("1011", OC), 300);
  EXPECT_EQ(number("1011", Opening), 700);
  EXPECT_EQ(number("1011", MD), 50);
  EXPECT_EQ(number("1011", Month), 30);
  EXPECT_EQ(number("1011", TC), 100.5);
  EXPECT_EQ(number("1011", Cumulative), 1500);
  EXPECT_EQ(cash.at(Period), "201 年  月份");
  // Credit-normal classes net the other way.
  EXPECT_EQ(number("2011", Opening), -700);
  EXPECT_EQ(number("2011", Month), -30);
  EXPECT_EQ(number("2011", Cumulative), -1500);
  // Other classes: opening from three columns right of the code, nothing else.
  EXPECT_EQ(number("601", Opening), 4321.5);
  EXPECT_EQ(number("601", Month), 0);
  EXPECT_EQ(number("601", Cumulative), 0);
  // An apostrophe in a name is stored, not a broken statement.
  EXPECT_EQ(rows.at("40101").at(Name), "税'收");
  EXPECT_EQ(number("40101", Cumulative), 800);
  EXPECT_EQ(number("1012", Cumulative), 12.25);
  EXPECT_EQ(rows.at("1013").at(Name), "其他货币资金");
  EXPECT_EQ(number("1013", OD), 2500.5);
  EXPECT_EQ(number("1013", Opening), 2000.5);
  EXPECT_EQ(number("1013", Cumulative), 2000);
}

TEST(LedgerSummaryImport, OtherColumnLettersAreHonoured) {
  Env env;
  ASSERT_TRUE(env.writeDatabase());
  // Code and figures two columns to the right: the name still stands beside the code.
  workbook::Workbook book;
  auto& s = book.addSheet("s");
  s.setText(2, 1, "1011");
  s.setText(3, 1, "库存现金");
  s.setText(4, 1, "10");
  s.setText(10, 1, "70");
  s.setText(11, 1, "20");
  const QString path = env.dir.filePath("shifted.xlsx");
  ASSERT_TRUE(WriteXlsx(book, path));
  LedgerSummaryImportWindow window(env.context);
  env.ui.chooseFile(path);
  window.ChooseLedgerSummaryWorkbook();
  env.ui.onModal([](QDialog& d) {
    const char* boxes[] = {"科目编码所在列框", "期初余额借方所在列框", "期末余额借方所在列框",
                           "期末余额贷方所在列框"};
    const char* letters[] = {" c", "e", "K", "L"};
    for (int i = 0; i < 4; ++i) d.findChild<QLineEdit*>(boxes[i])->setText(letters[i]);
    d.findChild<QPushButton*>("超级按钮1")->click();
    return int(QDialog::Accepted);
  });
  window.ImportLedgerSummary();
  const auto rows = rowsByCode(env.database());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.at("1011").at(Name), "库存现金");
  EXPECT_EQ(rows.at("1011").at(Opening).toDouble(), 10);
  EXPECT_EQ(rows.at("1011").at(Cumulative).toDouble(), 50);
}

TEST(LedgerSummaryImport, FailuresLoseNothing) {
  Env env;
  {
    // No tool database: told when the window opens and on each import.
    LedgerSummaryImportWindow window(env.context);
    window.ImportLedgerSummary();
    EXPECT_EQ(env.ui.messageHeads(), QStringList({"数据库连接失败", "数据库连接失败"}));
    EXPECT_TRUE(env.ui.messages[1].contains("data.mdb")) << env.ui.messages[1].toStdString();
  }
  ASSERT_TRUE(env.writeDatabase());
  env.ui.messages.clear();
  LedgerSummaryImportWindow window(env.context);
  // A cancelled file dialog and a file that is no workbook load nothing; the
  // import then leaves the saved figures alone.
  env.ui.chooseFile("");
  window.ChooseLedgerSummaryWorkbook();
  const QString junk = env.dir.filePath("junk.xls");
  QFile file(junk);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a workbook");
  file.close();
  env.ui.chooseFile(junk);
  window.ChooseLedgerSummaryWorkbook();
  ASSERT_EQ(env.ui.messages.size(), 1);
  window.ImportLedgerSummary();
  EXPECT_EQ(env.ui.messages.last(), "请先打开总会计总账汇总表");
  EXPECT_EQ(rowsByCode(env.database()).count("99999"), 1u);

  // The column dialog closed before any letters were given: nothing
  // changes, and the user is told so.
  env.ui.chooseFile(writeSummary(env.dir.filePath("summary.xlsx")));
  window.ChooseLedgerSummaryWorkbook();
  env.ui.messages.clear();
  window.ImportLedgerSummary();
  EXPECT_EQ(env.ui.messages, QStringList({"导入已取消\n没有确定对应列名，科目对账表未改动"}));
  EXPECT_EQ(rowsByCode(env.database()).count("99999"), 1u);
}
