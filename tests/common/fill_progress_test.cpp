#include "common/fill_progress.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>

#include "common/progress_window.h"

namespace common {
namespace {

// The first step shows; the steps of the next tenth of a second do not (each
// shown step lets the window lay out and paint), a step after it does.
TEST(FillProgress, ShowsTheFirstStepThenAFewTimesASecond) {
  QStringList shown;
  FillProgress progress([&](int position, int maximum) {
    shown << QStringLiteral("%1/%2").arg(position).arg(maximum);
  });
  for (int i = 0; i < 1000; ++i) progress.step(i, 1000);
  EXPECT_EQ(shown.first(), "0/1000");
  EXPECT_LT(shown.size(), 10);
  shown.clear();
  QThread::msleep(120);
  progress.step(1000, 1000);
  EXPECT_EQ(shown, QStringList{"1000/1000"});
}

// A long fill or export keeps the windows painting: a step that shows lets
// pending events (paints, timers) through.
TEST(FillProgress, LetsTheWindowsPaintWhileTheWorkGoesOn) {
  QWidget owner;
  FillProgress progress(&owner, {});
  progress.step(1, 2);
  bool delivered = false;
  QTimer::singleShot(0, [&] { delivered = true; });
  QThread::msleep(120);
  progress.step(2, 2);
  EXPECT_TRUE(delivered);
  EXPECT_EQ(owner.findChild<ProgressWindow*>()->position(), 2);
}

TEST(FillProgress, ProgressWindowOpensAtTheFirstStepAndGoesWithTheFill) {
  QWidget owner;
  owner.show();
  {
    FillProgress progress(&owner, QStringLiteral("正在查询凭证...请等候!"));
    EXPECT_FALSE(owner.findChild<ProgressWindow*>());  // nothing to show yet
    progress.step(0, 53);
    auto* window = owner.findChild<ProgressWindow*>();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "正在查询凭证...请等候!");
    EXPECT_EQ(window->maximum(), 53);
    EXPECT_EQ(window->position(), 0);
  }
  EXPECT_FALSE(owner.findChild<ProgressWindow*>());

  FillProgress opened(&owner, QStringLiteral("正在导入数据...请等候!"));
  opened.open();
  EXPECT_TRUE(owner.findChild<ProgressWindow*>());
}

// A window's own bar and label show while the fill runs; the label keeps the
// last status given, an empty one leaves it.
TEST(FillProgress, OwnBarAndLabelShowWhileTheFillRuns) {
  QWidget window;
  auto* bar = new QProgressBar(&window);
  auto* label = new QLabel(QStringLiteral("正在载入 2012 年度 账面数据,请等待..."), &window);
  bar->hide();
  label->hide();
  window.show();
  {
    FillProgress progress(bar, label);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(label->isVisible());
    progress.step(0, 4);
    EXPECT_EQ(bar->maximum(), 4);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(label->text(), "正在载入 2012 年度 账面数据,请等待...");
    progress.step(0, 4, QStringLiteral("正在载入 2013 年度 账面数据,请等待..."));
    QThread::msleep(120);
    progress.step(5, 4);  // a step past the end leaves the bar full
    EXPECT_EQ(bar->value(), 4);
    EXPECT_EQ(label->text(), "正在载入 2013 年度 账面数据,请等待...");
  }
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(label->isVisible());
}

}  // namespace
}  // namespace common
