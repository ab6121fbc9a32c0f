#include "common/export_grid_xml.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>

#include "ui/ui_services.h"
#include "workbook/spreadsheet_xml.h"

namespace common {
namespace {

// Answers file dialogs from a queue and records every message with its icon.
class FakeUi : public ui::UiServices {
 public:
  std::deque<QString> fileNames;
  QStringList messages;
  std::vector<Icon> icons;

  void message(const QString& text, QWidget*, const QString&) override {
    messages << text;
    icons.push_back(Icon::None);
  }
  void messageWithIcon(const QString& text, Icon icon, QWidget*) override {
    messages << text;
    icons.push_back(icon);
  }
  bool question(const QString&, QWidget*, const QString&) override { return false; }
  QString openFileName(QWidget*, const QString&, const QString&, const QString&) override {
    return {};
  }
  QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
    if (fileNames.empty()) return {};
    QString name = fileNames.front();
    fileNames.pop_front();
    return name;
  }
  QString directory(QWidget*, const QString&, const QString&) override { return {}; }
  bool openDocument(const QString&) override { return true; }
  bool openUrl(const QString&) override { return true; }
  int runModal(QDialog&) override { return 0; }
};

grid::GridModel SmallGrid() {
  grid::GridModel g;
  g.setColumnCount(2);
  g.setRowCount(2);
  g.setCellText(0, 0, QStringLiteral("摘  要"));
  g.setCellText(1, 1, QStringLiteral("12.50"));
  return g;
}

TEST(ExportGridAsSpreadsheetXml, WritesTheChosenFileAndReportsSuccess) {
  QTemporaryDir dir;
  FakeUi ui;
  const grid::GridModel g = SmallGrid();
  ui.fileNames = {dir.filePath("ledger"), dir.filePath("again.XLS")};
  EXPECT_EQ(ExportGridAsSpreadsheetXml(ui, g, "Sheet1"), dir.filePath("ledger.xls"));
  EXPECT_EQ(ExportGridAsSpreadsheetXml(ui, g, "Sheet1"), dir.filePath("again.XLS"));
  QFile file(dir.filePath("ledger.xls"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), workbook::SpreadsheetXml(g, "Sheet1"));
  EXPECT_EQ(ui.messages, QStringList({"保存Excel文件成功!", "保存Excel文件成功!"}));
  EXPECT_EQ(ui.icons[0], ui::UiServices::Icon::Information);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"again.XLS", "ledger.xls"}));
}

TEST(ExportGridAsSpreadsheetXml, CancelWritesNothingAndSaysNothing) {
  FakeUi ui;
  EXPECT_EQ(ExportGridAsSpreadsheetXml(ui, SmallGrid(), "Sheet1"), "");
  EXPECT_TRUE(ui.messages.isEmpty());
}

TEST(ExportGridAsSpreadsheetXml, UnwritableFileIsReportedWithoutSuccess) {
  QTemporaryDir dir;
  FakeUi ui;
  ui.fileNames = {dir.filePath("no/such/folder/ledger.xls")};
  EXPECT_EQ(ExportGridAsSpreadsheetXml(ui, SmallGrid(), "Sheet1"), "");
  EXPECT_EQ(ui.messages, QStringList({"创建Excel文件失败!\n该文件正在使用！"}));
  EXPECT_EQ(ui.icons[0], ui::UiServices::Icon::Error);
}

}  // namespace
}  // namespace common
