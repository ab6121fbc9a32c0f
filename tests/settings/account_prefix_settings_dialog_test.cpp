#include "settings/account_prefix_settings_dialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "common/app_context.h"
#include "support/scripted_ui.h"

using settings::AccountPrefixSettingsDialog;
using testsupport::ScriptedUi;

namespace {

struct Env {
  QTemporaryDir dir;
  ScriptedUi ui;
  common::AppContext context{ui};
  Env() { context.runDirectory = dir.path() + "/"; }
};

QString box(QDialog& d, const char* name) { return d.findChild<QLineEdit*>(name)->text(); }

}  // namespace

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
