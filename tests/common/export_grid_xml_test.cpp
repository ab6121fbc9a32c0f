/*
 * Tests ExportGridAsSpreadsheetXml, which asks for a file name and writes workbook::SpreadsheetXml
 * for the grid there. It returns the path written, or an empty string on cancel or failure. Each
 * result is reported with a message, and IconUi records the icon each message uses.
 */
#include "common/export_grid_xml.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/scripted_ui.h"
#include "workbook/spreadsheet_xml.h"

namespace common {
namespace {

using Icon = ui::UiServices::Icon;

// Also records the icon each message was shown with.
struct IconUi : testsupport::ScriptedUi {
  std::vector<Icon> icons;
  // Records the icon, then forwards so the base still logs the message text.
  void messageWithIcon(const QString& text, Icon icon, QWidget* parent) override {
    icons.push_back(icon);
    ScriptedUi::messageWithIcon(text, icon, parent);
  }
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
  IconUi ui;
  const grid::GridModel g = SmallGrid();
  // Queued names are used in order. ledger gains .xls, while again.XLS keeps its upper-case
  // suffix.
  ui.chooseFile(dir.filePath("ledger"));
  ui.chooseFile(dir.filePath("again.XLS"));
  EXPECT_EQ(ExportGridAsSpreadsheetXml(ui, g, "Sheet1"), dir.filePath("ledger.xls"));
  EXPECT_EQ(ExportGridAsSpreadsheetXml(ui, g, "Sheet1"), dir.filePath("again.XLS"));
  QFile file(dir.filePath("ledger.xls"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), workbook::SpreadsheetXml(g, "Sheet1"));
  EXPECT_EQ(ui.messages, QStringList({"保存Excel文件成功!", "保存Excel文件成功!"}));
  EXPECT_EQ(ui.icons, std::vector<Icon>({Icon::Information, Icon::Information}));
  // Exactly the two chosen files exist, with no extra copies.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"again.XLS", "ledger.xls"}));
}

TEST(ExportGridAsSpreadsheetXml, CancelWritesNothingAndSaysNothing) {
  IconUi ui;
  // No queued name means the dialog is cancelled: an empty path and no message.
  EXPECT_EQ(ExportGridAsSpreadsheetXml(ui, SmallGrid(), "Sheet1"), "");
  EXPECT_TRUE(ui.messages.isEmpty());
}

TEST(ExportGridAsSpreadsheetXml, UnwritableFileIsReportedWithoutSuccess) {
  QTemporaryDir dir;
  IconUi ui;
  ui.chooseFile(dir.filePath("no/such/folder/ledger.xls"));
  EXPECT_EQ(ExportGridAsSpreadsheetXml(ui, SmallGrid(), "Sheet1"), "");
  // The failed create shows this one message with the Error icon and no success message.
  EXPECT_EQ(ui.messages, QStringList({"创建Excel文件失败!\n该文件正在使用！"}));
  EXPECT_EQ(ui.icons, std::vector<Icon>({Icon::Error}));
}

}  // namespace
}  // namespace common
