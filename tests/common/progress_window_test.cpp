#include "common/progress_window.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QProgressBar>
#include <QWidget>

TEST(ProgressWindow, ModelessOverItsOwnerAndDrivenByTheCaller) {
  QWidget owner;
  owner.show();
  auto* progress = new common::ProgressWindow(&owner);
  EXPECT_TRUE(progress->isVisible());
  EXPECT_FALSE(progress->isModal());
  EXPECT_EQ(progress->parentWidget(), &owner);
  EXPECT_EQ(progress->windowTitle(), "正在处理，请稍候......");
  EXPECT_EQ(progress->size(), QSize(411, 68));
  auto* bar = progress->findChild<QProgressBar*>("进度条1");
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->size(), QSize(380, 16));

  progress->setWindowTitle("正在导入数据...请等候!");
  progress->setMaximum(3);
  for (int i = 0; i < 4; ++i) progress->advance();  // one step too many stays full
  EXPECT_EQ(progress->position(), 3);
  EXPECT_EQ(bar->value(), 3);
  // Second pass: back to 0 with a new maximum.
  progress->setMaximum(0);
  EXPECT_EQ(progress->position(), 0);
  EXPECT_NE(bar->minimum(), bar->maximum());  // an empty list is not a busy bar
  delete progress;
  EXPECT_TRUE(owner.findChildren<common::ProgressWindow*>().isEmpty());

  common::ProgressWindow titled(&owner, "正在查询凭证...请等候!");
  EXPECT_EQ(titled.windowTitle(), "正在查询凭证...请等候!");
}
