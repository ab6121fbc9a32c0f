/*
 * Tests the dialog that edits four account-code prefixes stored in tbl_system of the tool database
 * under the run directory. Opening the dialog loads the row with the lowest 编号 into the boxes and
 * the context. 按钮1 saves into every row, or inserts one into an empty table, and updates the
 * context, while 按钮2 rejects. Failures come back as ScriptedUi messages, with the system's reason
 * added when a write fails.
 */
#include "settings/account_prefix_settings_dialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "common/app_context.h"
#include "support/fixtures.h"
#include "support/scripted_ui.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#endif

using settings::AccountPrefixSettingsDialog;
using testsupport::ScriptedUi;

namespace {

// No Template folder is made here, so the dialog finds no tool database unless toolDatabase is
// called. context is declared after ui because it keeps a reference to it.
struct Env {
  QTemporaryDir dir;
  ScriptedUi ui;
  common::AppContext context{ui};
  Env() { context.runDirectory = dir.path() + "/"; }
};

QString box(QDialog& d, const char* name) { return d.findChild<QLineEdit*>(name)->text(); }

}  // namespace

// With no database, the boxes keep their built-in texts rather than the context's 401. A save then
// changes neither the file nor the context, and the dialog stays open.
TEST(AccountPrefixSettingsDialog, WithoutToolDatabaseNothingIsStored) {
  Env env;
  env.context.publicIncomePrefix = "401";
  AccountPrefixSettingsDialog dialog(env.context);
  EXPECT_EQ(dialog.windowTitle(), "会计科目前缀设置");
  EXPECT_EQ(env.ui.messages, QStringList({"数据库连接失败"}));
  // The boxes keep their texts before loading.
  EXPECT_EQ(box(dialog, "编辑框3"), "4001");
  EXPECT_EQ(box(dialog, "编辑框4"), "4002");
  EXPECT_EQ(box(dialog, "编辑框1"), "5001");
  EXPECT_EQ(box(dialog, "编辑框2"), "5002");

  dialog.show();
  dialog.findChild<QPushButton*>("按钮1")->click();
  EXPECT_EQ(env.ui.messages.last(), "设置失败!");
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(env.context.publicIncomePrefix, "401");

  dialog.findChild<QPushButton*>("按钮2")->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

namespace {

// This only makes the folder and returns the path; each test writes the database itself.
QString toolDatabase(Env& env) {
  QDir(env.dir.path()).mkpath("Template");
  return env.dir.filePath("Template/data.mdb");
}

// Boxes 1 to 4 hold public expense, fund expense, public income and fund income, matching the
// column checks below.
void typeBoxes(QDialog& d, const QStringList& texts) {
  const char* names[] = {"编辑框1", "编辑框2", "编辑框3", "编辑框4"};
  for (int i = 0; i < 4; ++i) d.findChild<QLineEdit*>(names[i])->setText(texts[i]);
}

// A failed export returns a marker list, so the comparison fails and shows why rather than
// dereferencing nothing.
QStringList column(const QString& path, const char* name) {
  auto table = fixtures::ExportTable(path, "tbl_system");
  return table ? fixtures::ExportColumn(*table, name) : QStringList{"export failed"};
}

}  // namespace

TEST(AccountPrefixSettingsDialog, LoadsFirstRowAndSavesEveryRow) {
  Env env;
  const QString path = toolDatabase(env);
  // prefixes() and systemRow() give two rows, and each column later holds two equal values, which
  // shows that the save writes every row.
  ASSERT_TRUE(fixtures::ToolDatabase()
                  .prefixes(jet::AccountPrefixes{"402", "406", "502", "506"})
                  .systemRow({{"编号", 0},
                              {"会计账公共收入科目前缀", "401"},
                              {"会计账基金收入科目前缀", "405"},
                              {"会计账公共支出科目前缀", "501"},
                              {"会计账基金支出科目前缀", "505"}})
                  .write(path));
  AccountPrefixSettingsDialog dialog(env.context);
  EXPECT_TRUE(env.ui.messages.isEmpty());
  // The row with the lowest 编号 is the one read.
  EXPECT_EQ(box(dialog, "编辑框1"), "501");
  EXPECT_EQ(box(dialog, "编辑框2"), "505");
  EXPECT_EQ(box(dialog, "编辑框3"), "401");
  EXPECT_EQ(box(dialog, "编辑框4"), "405");
  EXPECT_EQ(env.context.publicIncomePrefix, "401");

  dialog.show();
  typeBoxes(dialog, {"5'01", "", "40%1", "405"});  // quotes and wildcards are stored as typed
  dialog.findChild<QPushButton*>("按钮1")->click();
  EXPECT_EQ(env.ui.messages, QStringList({"设置完成!"}));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(env.context.publicExpensePrefix, "5'01");
  EXPECT_EQ(env.context.fundExpensePrefix, "");
  EXPECT_EQ(env.context.publicIncomePrefix, "40%1");
  EXPECT_EQ(column(path, "会计账公共支出科目前缀"), QStringList({"5'01", "5'01"}));
  EXPECT_EQ(column(path, "会计账基金支出科目前缀"), QStringList({"", ""}));
  EXPECT_EQ(column(path, "会计账公共收入科目前缀"), QStringList({"40%1", "40%1"}));
}

TEST(AccountPrefixSettingsDialog, SaveIntoEmptyTableInsertsTheRow) {
  Env env;
  const QString path = toolDatabase(env);
  // prefixes(std::nullopt) leaves tbl_system with no row, so the boxes load empty.
  ASSERT_TRUE(fixtures::ToolDatabase().prefixes(std::nullopt).write(path));
  AccountPrefixSettingsDialog dialog(env.context);
  EXPECT_EQ(box(dialog, "编辑框1"), "");
  EXPECT_EQ(box(dialog, "编辑框3"), "");
  typeBoxes(dialog, {"501", "505", "401", "405"});
  EXPECT_TRUE(dialog.SavePrefixSettings());
  EXPECT_EQ(env.ui.messages, QStringList({"设置完成!"}));
  EXPECT_EQ(column(path, "会计账公共支出科目前缀"), QStringList({"501"}));
  EXPECT_EQ(column(path, "会计账基金收入科目前缀"), QStringList({"405"}));

  // The next opening reads what was stored.
  env.context.publicExpensePrefix.clear();
  AccountPrefixSettingsDialog again(env.context);
  EXPECT_EQ(box(again, "编辑框1"), "501");
  EXPECT_EQ(env.context.publicExpensePrefix, "501");
}

#ifdef Q_OS_UNIX
// A save that cannot be written (here the file size limit stands for a full
// disk) keeps the dialog's message and adds the system's reason below it.
TEST(AccountPrefixSettingsDialog, AFailedSaveSaysWhy) {
  Env env;
  const QString path = toolDatabase(env);
  ASSERT_TRUE(fixtures::ToolDatabase().write(path));
  AccountPrefixSettingsDialog dialog(env.context);
  typeBoxes(dialog, {"5099", "505", "401", "405"});

  // The limit is set to 8192 bytes and SIGXFSZ is ignored, so an oversized write fails with EFBIG
  // instead of ending the process. Both are restored right after the save, before any assertion
  // can end the test while they are still in force.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 8192;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool stored = dialog.SavePrefixSettings();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(stored);
  ASSERT_EQ(env.ui.messages.size(), 1);
  const QStringList lines = env.ui.messages[0].split('\n');
  ASSERT_EQ(lines.size(), 2) << env.ui.messages[0].toStdString();
  EXPECT_EQ(lines[0], "设置失败!");
  EXPECT_TRUE(lines[1].contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
      << lines[1].toStdString();
  // The 501 already stored is unchanged, so the failed save left the table as it was.
  EXPECT_EQ(column(path, "会计账公共支出科目前缀"), QStringList({"501"}));
}
#endif
