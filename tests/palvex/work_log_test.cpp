#include "palvex/work_log.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "common/app_context.h"
#include "grid/grid_model.h"
#include "jet/connection.h"
#include "jet/day_number.h"
#include "jet/engine_probe.h"
#include "jet/jet_writer.h"
#include "palvex/palvex_install.h"
#include "palvex/work_log_window.h"
#include "support/fixtures.h"
#include "support/scripted_ui.h"

namespace palvex {
namespace {

using fixtures::PalvexInstall;
using fixtures::WorkLogEntry;

QDateTime At(int month, int day, int h, int mi, int s) {
  return QDateTime(QDate(2013, month, day), QTime(h, mi, s));
}

// The log as mdb-export reads it: every column of every row, joined by "|".
QStringList ExportedLog(const QString& path) {
  const auto table = fixtures::ExportTable(path, "T_GZRZ");
  if (!table) return {"mdb-export failed"};
  QStringList rows;
  for (size_t i = 1; i < table->size(); ++i) rows << (*table)[i].join('|');
  return rows;
}

// The rows not of the given users (the first column).
QStringList Without(QStringList rows, const QStringList& users) {
  rows.removeIf([&](const QString& row) { return users.contains(row.section('|', 0, 0)); });
  return rows;
}

class WorkLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install.addAccountSet("001", "机关").addAccountSet("002", "乡镇");
    install.addYear("001", 2012);
    install.addYear("001", 2013)
        .workLog({"张", "登录", "PC1", At(5, 6, 9, 5, 7), At(5, 6, 10, 0, 0)})
        .workLog({"李", "记'账", "PC2", At(5, 6, 0, 15, 30), At(5, 6, 12, 0, 0)})
        .workLog({"王", "登录", "PC3", At(5, 6, 8, 0, 0), At(5, 6, 0, 15, 0)})
        .workLog({"赵", "登录", "PC1", At(5, 7, 8, 30, 0), {}})
        .workLog({"钱", "结账", "PC1", At(5, 6, 11, 0, 0), At(5, 6, 11, 30, 5)});
    ASSERT_TRUE(install.write());
    path = install.root() + "/TZ001/ZW2013.MDB";
    context.palvexInstallDir = install.installDir();
    context.runDirectory = programDir.path() + "/";
  }

  int RowOf(const grid::GridModel& grid, const QString& user) {
    for (int r = 1; r < grid.rowCount(); ++r)
      if (grid.cellText(r, 1) == user) return r;
    return -1;
  }

  PalvexInstall install;
  QString path;
  QTemporaryDir programDir;
  testsupport::ScriptedUi ui;
  common::AppContext context{ui};
};

TEST(WorkLogTimeText, HourMinuteSecondWithoutLeadingZeros) {
  const struct {
    QTime time;
    const char* text;
  } cases[] = {{QTime(9, 5, 7), "9:5:7"},   {QTime(0, 15, 0), ""}, {QTime(0, 15, 30), "0:15:30"},
               {QTime(12, 0, 0), "12:0:0"}, {QTime(0, 0, 0), ""},  {QTime(23, 59, 59), "23:59:59"}};
  for (const auto& c : cases) {
    EXPECT_EQ(WorkLog::WorkLogTimeText(jet::DayNumber(QDate(1899, 12, 30), c.time)), c.text)
        << c.time.toString().toStdString();
  }
  // A stored time a hair below the second still shows that second.
  EXPECT_EQ(WorkLog::WorkLogTimeText((9 * 3600 + 5 * 60 + 7) / 86400.0 - 1e-9), "9:5:7");
}

TEST_F(WorkLogTest, ListsTheLogInEntryOrder) {
  jet::ExternalDatabase database;
  grid::GridModel grid;
  WorkLog::SetUpWorkLogGrid(grid);
  ASSERT_TRUE(WorkLog(database).LoadWorkLog(path, "QWZP", grid));
  ASSERT_EQ(grid.rowCount(), 6);
  EXPECT_EQ(grid.columnWidth(0), 0);
  EXPECT_EQ(grid.printTitle(), "工作日志");
  EXPECT_EQ(grid.cellText(0, 2), "操作内容");
  const QStringList users{"李", "王", "张", "钱", "赵"};
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(grid.cellText(r, 1), users[r - 1]);
  // 李: entered 00:15:30, left at noon.
  EXPECT_EQ(grid.cellText(1, 2), "记'账");
  EXPECT_EQ(grid.cellText(1, 3), "PC2");
  EXPECT_EQ(grid.cellText(1, 4), "2013-05-06");
  EXPECT_EQ(grid.cellText(1, 5), "0:15:30");
  EXPECT_EQ(grid.cellText(1, 6), "2013-05-06");
  EXPECT_EQ(grid.cellText(1, 7), "12:0:0");
  EXPECT_EQ(grid.cellText(2, 7), "");  // left at 00:15:00
  EXPECT_EQ(grid.cellText(5, 6), "");  // never left
  EXPECT_EQ(grid.cellText(5, 7), "");
  EXPECT_EQ(grid.cellText(1, 0), "");
  EXPECT_EQ(grid.cellAlignment(3, 4), grid::AlignLeft);
  EXPECT_EQ(grid.cellAlignment(0, 4), grid::AlignCentre);
  EXPECT_EQ(WorkLog::WorkLogCountText(grid), "查询到 5 条凭证记录！");

  // A year that does not open shows nothing of the one loaded before.
  EXPECT_FALSE(WorkLog(database).LoadWorkLog(install.root() + "/TZ001/zw1999.mdb", "QWZP", grid));
  EXPECT_EQ(grid.rowCount(), 1);
  EXPECT_EQ(WorkLog::WorkLogCountText(grid), "查询到 0 条凭证记录！");
}

TEST_F(WorkLogTest, DeleteRemovesExactlyTheListedEntryInPlace) {
  const QStringList before = ExportedLog(path);
  ASSERT_EQ(before.size(), 5);
  jet::ExternalDatabase database;
  grid::GridModel grid;
  WorkLog::SetUpWorkLogGrid(grid);
  WorkLog log(database);
  std::vector<qint64> ids;
  ASSERT_TRUE(log.LoadWorkLog(path, "QWZP", grid, &ids));
  ASSERT_EQ(ids.size(), 5u);
  QString error;

  // 张 and 王 both logged in on 6 May: only 张's entry goes.
  const int zhang = RowOf(grid, "张");
  ASSERT_TRUE(log.DeleteWorkLogEntry(path, "QWZP", ids[zhang - 1], grid, zhang, &error))
      << error.toStdString();
  EXPECT_EQ(ExportedLog(path), Without(before, {"张"}));
  // The file as it was is kept in its own folder, out of the year listing.
  ASSERT_EQ(jet::BackupsOf(path).size(), 1);
  EXPECT_EQ(ExportedLog(jet::BackupsOf(path).first()), before);
  EXPECT_EQ(QFileInfo(jet::BackupsOf(path).first()).absolutePath(),
            QFileInfo(path).absolutePath() + "/备份");

  // A quote in the content is no obstacle.
  const int li = RowOf(grid, "李");
  ASSERT_TRUE(log.DeleteWorkLogEntry(path, "QWZP", ids[li - 1], grid, li, &error))
      << error.toStdString();
  const QStringList left = Without(before, {"张", "李"});
  EXPECT_EQ(ExportedLog(path), left);
  EXPECT_EQ(ListPalvexAccountSetYearTexts(context.palvexInstallDir, "TZ001"),
            QStringList({"2012", "2013"}));
  EXPECT_EQ(jet::BackupsOf(path).size(), 2);

  // An entry already gone, or one the file no longer holds as listed, is
  // not deleted and the reason is told.
  EXPECT_FALSE(log.DeleteWorkLogEntry(path, "QWZP", ids[zhang - 1], grid, zhang, &error));
  EXPECT_FALSE(error.isEmpty());
  const int qian = RowOf(grid, "钱");
  grid.setCellText(qian, 7, "23:0:0");
  error.clear();
  EXPECT_FALSE(log.DeleteWorkLogEntry(path, "QWZP", ids[qian - 1], grid, qian, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(ExportedLog(path), left);
  EXPECT_EQ(jet::BackupsOf(path).size(), 2);
}

TEST_F(WorkLogTest, AFileReplacedSinceTheListingLosesNothing) {
  jet::ExternalDatabase database;
  grid::GridModel grid;
  WorkLog::SetUpWorkLogGrid(grid);
  WorkLog log(database);
  std::vector<qint64> ids;
  ASSERT_TRUE(log.LoadWorkLog(path, "QWZP", grid, &ids));
  // The file is replaced after the listing by one whose rows lie elsewhere.
  PalvexInstall other;
  other.addAccountSet("001", "机关");
  auto& year = other.addYear("001", 2013);
  for (int i = 0; i < 40; ++i)
    year.workLog({"孙", QString("查询%1").arg(i), "PC9", At(4, 1, 8, 0, i), {}});
  year.workLog({"钱", "结账", "PC1", At(5, 6, 11, 0, 0), At(5, 6, 11, 30, 5)})
      .workLog({"周", "结账", "PC1", At(5, 8, 9, 0, 0), {}});
  ASSERT_TRUE(other.write());
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QFile::copy(other.root() + "/TZ001/ZW2013.MDB", path));
  const QStringList before = ExportedLog(path);

  // The listed identity now names another row: refused.
  QString error;
  const int qian = RowOf(grid, "钱");
  EXPECT_FALSE(log.DeleteWorkLogEntry(path, "QWZP", ids[qian - 1], grid, qian, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(ExportedLog(path), before);
  // Listed anew, the entry goes and no other.
  ASSERT_TRUE(log.LoadWorkLog(path, "QWZP", grid, &ids));
  const int again = RowOf(grid, "钱");
  ASSERT_TRUE(log.DeleteWorkLogEntry(path, "QWZP", ids[again - 1], grid, again, &error))
      << error.toStdString();
  EXPECT_EQ(ExportedLog(path), Without(before, {"钱"}));
}

TEST_F(WorkLogTest, ADeleteThatCannotWriteIsAFailureWithItsReason) {
  jet::ExternalDatabase database;
  grid::GridModel grid;
  WorkLog::SetUpWorkLogGrid(grid);
  WorkLog log(database);
  std::vector<qint64> ids;
  ASSERT_TRUE(log.LoadWorkLog(path, "QWZP", grid, &ids));
  const QStringList before = ExportedLog(path);
  const int row = RowOf(grid, "钱");
  QString error;

  // The package has the year open: its lock file is beside the year file.
  const QString lock = install.root() + "/TZ001/zw2013.ldb";
  ASSERT_TRUE(QFile(lock).open(QIODevice::WriteOnly));
  EXPECT_FALSE(log.DeleteWorkLogEntry(path, "QWZP", ids[row - 1], grid, row, &error));
  EXPECT_TRUE(error.contains("zw2013.ldb")) << error.toStdString();
  ASSERT_TRUE(QFile::remove(lock));

  // The file was moved away after the listing: nothing can be deleted in it.
  ASSERT_TRUE(QFile::rename(path, path + ".away"));
  error.clear();
  EXPECT_FALSE(log.DeleteWorkLogEntry(path, "QWZP", ids[row - 1], grid, row, &error));
  EXPECT_FALSE(error.isEmpty());
  ASSERT_TRUE(QFile::rename(path + ".away", path));
  EXPECT_EQ(ExportedLog(path), before);
  EXPECT_TRUE(jet::BackupsOf(path).isEmpty());
}

TEST_F(WorkLogTest, WindowListsTheFirstSetsLastYearAndItsCount) {
  install.addYear("002", 2013);  // an empty log
  ASSERT_TRUE(install.write());
  WorkLogWindow window(context);
  EXPECT_EQ(window.windowTitle(), "Orvessa工作日志管理");
  EXPECT_EQ(window.findChild<QLabel*>("标签3")->text(), "查询账套：TZ001[机关]");
  EXPECT_EQ(window.findChild<QComboBox*>("组合框2")->currentText(), "2013");
  EXPECT_EQ(window.grid().rowCount(), 6);
  auto* count = window.findChild<QLabel*>("记录标签");
  EXPECT_EQ(count->text(), "查询到 5 条凭证记录！");
  // The work log leaves the shared connection alone.
  EXPECT_TRUE(context.sharedConnection.path().endsWith("PUBLIC.mdb"));

  auto* tree = window.findChild<QTreeWidget*>("树型框");
  tree->setCurrentItem(tree->topLevelItem(0)->child(1));
  EXPECT_EQ(window.grid().rowCount(), 1);
  EXPECT_EQ(count->text(), "查询到 0 条凭证记录！");

  // The root has no years: the log cannot be read.
  tree->setCurrentItem(tree->topLevelItem(0));
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_TRUE(ui.messages[0].startsWith("查询败！")) << ui.messages[0].toStdString();
  EXPECT_EQ(window.grid().rowCount(), 1);
}

TEST_F(WorkLogTest, WindowNamesADamagedOrCutYearAndWhatIsWrong) {
  WorkLogWindow window(context);
  ASSERT_EQ(window.grid().rowCount(), 6);
  QByteArray bytes;
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    bytes = f.readAll();
  }
  auto* years = window.findChild<QComboBox*>("组合框2");
  for (const qsizetype size : {bytes.size() / 2 + 100, bytes.size() - 4096}) {
    SCOPED_TRACE(size);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.left(size));
    f.close();
    ui.messages.clear();
    emit years->activated(years->currentIndex());
    ASSERT_EQ(ui.messages.size(), 1);
    const QStringList lines = ui.messages[0].split("\r\n");
    ASSERT_EQ(lines.size(), 2) << ui.messages[0].toStdString();
    EXPECT_EQ(lines[0], "查询败！");
    EXPECT_TRUE(lines[1].startsWith("年度数据库已损坏：")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QFileInfo(path).fileName())) << lines[1].toStdString();
    EXPECT_EQ(window.grid().rowCount(), 1);
  }
}

TEST_F(WorkLogTest, ADeleteReadsTheEntryFromTheFileItself) {
  WorkLogWindow window(context);
  grid::GridModel& grid = window.grid();
  ASSERT_GT(RowOf(grid, "钱"), 0);
  // Another program changes 钱's entry in place and keeps the file's size
  // and modification time.
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QDateTime modified = f.fileTime(QFileDevice::FileModificationTime);
    QByteArray bytes = f.readAll();
    const QByteArray qian("\xb1\x94", 2), sun("\x59\x5b", 2);  // 钱, 孙 in UCS-2
    ASSERT_EQ(bytes.count(qian), 1);
    bytes.replace(qian, sun);
    f.seek(0);
    f.write(bytes);
    f.flush();
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
  }
  const QStringList changed = ExportedLog(path);
  grid.setCursor(RowOf(grid, "钱"), 1);
  ui.answer(true);
  QTest::mouseClick(window.findChild<QPushButton*>("查找按钮1"), Qt::LeftButton);
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_TRUE(ui.messages[0].startsWith("删除失败\n这条记录已被其他程序修改"))
      << ui.messages[0].toStdString();
  EXPECT_EQ(ExportedLog(path), changed);
  EXPECT_TRUE(jet::BackupsOf(path).isEmpty());
  // Refused because the file changed, the list is read anew.
  EXPECT_EQ(RowOf(grid, "钱"), -1);
  EXPECT_GT(RowOf(grid, "孙"), 0);
  EXPECT_EQ(window.findChild<QLabel*>("记录标签")->text(), "查询到 5 条凭证记录！");

  // The entry as it now is goes, read once more from the file itself though
  // nothing says the file changed since the list was read.
  int reads = 0;
  jet::Probe().tableLoaded = [&](const QString&, const QString& table, qint64) {
    reads += table == "T_GZRZ";
  };
  grid.setCursor(RowOf(grid, "孙"), 1);
  ui.answer(true);
  QTest::mouseClick(window.findChild<QPushButton*>("查找按钮1"), Qt::LeftButton);
  jet::Probe().tableLoaded = nullptr;
  EXPECT_GE(reads, 1);
  EXPECT_EQ(ui.messages.last(), "删除成功");
  EXPECT_EQ(ExportedLog(path), Without(changed, {"孙"}));
}

TEST_F(WorkLogTest, WindowDeletesAfterAskingAndTellsTheOutcome) {
  WorkLogWindow window(context);
  grid::GridModel& grid = window.grid();
  auto* deleteButton = window.findChild<QPushButton*>("查找按钮1");

  // No data row current: nothing is asked or deleted, and the user is told why.
  grid.setCursor(-1, -1);
  QTest::mouseClick(deleteButton, Qt::LeftButton);
  EXPECT_TRUE(ui.questions.isEmpty());
  EXPECT_EQ(ui.messages, QStringList({"请先选中要删除的日志记录"}));
  ui.messages.clear();

  // "No" changes nothing.
  const QStringList before = ExportedLog(path);
  grid.setCursor(RowOf(grid, "张"), 1);
  QTest::mouseClick(deleteButton, Qt::LeftButton);
  EXPECT_EQ(ui.questions, QStringList({"2013-05-06：登录\r\n\r\n你真的要删除选中的这行记录吗？"}));
  EXPECT_EQ(ExportedLog(path), before);
  EXPECT_EQ(grid.rowCount(), 6);
  EXPECT_TRUE(ui.messages.isEmpty());

  // "Yes": that one entry leaves the file, 王's log-in of the same day and
  // content stays, and the grid lists the log as it now is.
  ui.answer(true);
  QTest::mouseClick(deleteButton, Qt::LeftButton);
  EXPECT_EQ(ui.messages, QStringList({"删除成功"}));
  EXPECT_EQ(ExportedLog(path), Without(before, {"张"}));
  EXPECT_EQ(jet::BackupsOf(path).size(), 1);
  EXPECT_EQ(grid.rowCount(), 5);
  EXPECT_EQ(RowOf(grid, "张"), -1);
  EXPECT_GT(RowOf(grid, "王"), 0);
  EXPECT_EQ(window.findChild<QLabel*>("记录标签")->text(), "查询到 4 条凭证记录！");

  // A failure keeps its message and tells the engine's reason below it.
  const QString lock = install.root() + "/TZ001/ZW2013.LDB";
  ASSERT_TRUE(QFile(lock).open(QIODevice::WriteOnly));
  grid.setCursor(RowOf(grid, "王"), 1);
  ui.answer(true);
  QTest::mouseClick(deleteButton, Qt::LeftButton);
  const QStringList lines = ui.messages.last().split('\n');
  ASSERT_EQ(lines.size(), 2) << ui.messages.last().toStdString();
  EXPECT_EQ(lines[0], "删除失败");
  EXPECT_TRUE(lines[1].contains("ZW2013.LDB")) << lines[1].toStdString();
  EXPECT_EQ(grid.rowCount(), 5);
  EXPECT_EQ(ExportedLog(path), Without(before, {"张"}));
}

TEST_F(WorkLogTest, MenuDeleteStartsTheWindowOver) {
  WorkLogWindow window(context);
  grid::GridModel& grid = window.grid();
  auto* tree = window.findChild<QTreeWidget*>("树型框");
  window.findChild<QComboBox*>("组合框2")->setCurrentIndex(0);
  emit window.findChild<QComboBox*>("组合框2")->activated(0);  // 2012: an empty log
  ASSERT_EQ(grid.rowCount(), 1);
  window.findChild<QComboBox*>("组合框2")->setCurrentIndex(1);
  emit window.findChild<QComboBox*>("组合框2")->activated(1);
  ASSERT_EQ(grid.rowCount(), 6);

  grid.setCursor(RowOf(grid, "钱"), 2);
  ui.answer(true);
  QMenu* menu = window.popupMenu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->title(), "删除");
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions().first()->text(), "删除本行日志记录");
  menu->actions().first()->trigger();
  EXPECT_EQ(ui.messages, QStringList({"删除成功"}));
  EXPECT_EQ(tree->currentItem()->text(0), "TZ001[机关]");
  EXPECT_EQ(grid.rowCount(), 5);
  EXPECT_EQ(RowOf(grid, "钱"), -1);
}

TEST_F(WorkLogTest, WindowExportsTheGrid) {
  WorkLogWindow window(context);
  const QString file = programDir.path() + "/log.xlsx";
  ui.chooseFile(file);
  QTest::mouseClick(window.findChild<QPushButton*>("导出1"), Qt::LeftButton);
  EXPECT_TRUE(QFile::exists(file));
  // Cancelled: nothing written.
  QTest::mouseClick(window.findChild<QPushButton*>("导出1"), Qt::LeftButton);
  EXPECT_EQ(QDir(programDir.path()).entryList(QDir::Files).size(), 1);
}

}  // namespace
}  // namespace palvex
