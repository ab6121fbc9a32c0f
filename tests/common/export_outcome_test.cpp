#include "common/export_outcome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/scripted_ui.h"

namespace common {
namespace {

// Every workbook save writes .xlsx under the chosen name, never a doubled suffix.
TEST(WorkbookFileName, OneSuffixWhateverTheUserTyped) {
  const struct {
    const char* chosen;
    const char* written;
  } cases[] = {
      {"/out/report", "/out/report.xlsx"},         {"/out/report.xls", "/out/report.xlsx"},
      {"/out/report.XLS", "/out/report.xlsx"},     {"/out/report.xlsx", "/out/report.xlsx"},
      {"/out/report.XLSX", "/out/report.XLSX"},    {"/out/报表.2013.xls", "/out/报表.2013.xlsx"},
      {"/out.xls/report", "/out.xls/report.xlsx"}, {"/out/report.txt", "/out/report.txt.xlsx"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WorkbookFileName(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.written))
        << c.chosen;
  EXPECT_TRUE(WorkbookFileFilter().contains("*.xlsx"));
}

}  // namespace
}  // namespace common

// A save asks before it replaces a file under the name it will really write,
// and "no" goes back to the dialog; nothing is written while it asks.
TEST(ChooseWorkbookFile, AsksBeforeReplacingUnderTheFinalName) {
  QTemporaryDir dir;
  const auto file = [&](const char* name) { return dir.filePath(QString::fromUtf8(name)); };
  QFile old(file("报表.xlsx"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("earlier report");
  old.close();
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("文件夹.xlsx")));

  const QString asked = QStringLiteral("报表.xlsx 已存在。\n要替换它吗？");
  const struct {
    QStringList typed;
    QList<bool> answers;
    const char* written;  // "" when the user ends up cancelling
    int questions;
  } cases[] = {
      {{file("新报表")}, {}, "新报表.xlsx", 0},
      {{file("报表")}, {}, "", 1},  // no answer is "no", then the dialog is cancelled
      {{file("报表")}, {true}, "报表.xlsx", 1},
      {{file("报表.xls")}, {true}, "报表.xlsx", 1},
      {{file("报表.xlsx")}, {false}, "", 1},
      {{file("报表"), file("另一份")}, {false}, "另一份.xlsx", 1},
      // A folder of that name is never replaced; the dialog comes back.
      {{file("文件夹")}, {true}, "", 0},
  };
  for (const auto& c : cases) {
    testsupport::ScriptedUi ui;
    for (const QString& name : c.typed) ui.chooseFile(name);
    for (bool yes : c.answers) ui.answer(yes);
    const QString path = common::ChooseWorkbookFile(ui, nullptr, QStringLiteral("另存为"));
    EXPECT_EQ(path, *c.written ? file(c.written) : QString()) << c.typed.join(',').toStdString();
    EXPECT_EQ(ui.questions.size(), c.questions) << c.typed.join(',').toStdString();
    for (const QString& q : ui.questions) EXPECT_EQ(q, asked);
  }
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), "earlier report");
}
