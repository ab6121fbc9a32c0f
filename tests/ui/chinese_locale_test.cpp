#include "ui/chinese_locale.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDate>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

namespace ui {
namespace {

// The test main starts as the program does; a machine set to C.UTF-8 still
// gets Chinese calendars, file-dialog dates and file-type names.
TEST(ChineseLocale, QtsOwnWidgetsSpeakChinese) {
  const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
  EXPECT_EQ(QLocale().name(), "zh_CN");
  QCalendarWidget calendar;
  EXPECT_EQ(calendar.locale().monthName(1), chinese.monthName(1));
  EXPECT_EQ(calendar.locale().dayName(1, QLocale::ShortFormat),
            chinese.dayName(1, QLocale::ShortFormat));
  // The file dialog writes its dates in the system locale.
  const QDateTime when(QDate(2013, 3, 5), QTime(9, 30));
  EXPECT_EQ(QLocale::system().toString(when, QLocale::ShortFormat),
            chinese.toString(when, QLocale::ShortFormat));
  // The C library and the programs we start keep the user's own setting.
  EXPECT_NE(qgetenv("LC_ALL"), QByteArray("zh_CN.UTF-8"));

  if (!LoadQtTranslations())
    GTEST_SKIP() << "Qt's Chinese translations are not installed (qt6-translations-l10n)";
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("账套"));
  QFileSystemModel model;
  const QModelIndex root = model.setRootPath(dir.path());
  ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount(root) == 1; }));
  EXPECT_EQ(model.index(0, 2, root).data().toString(), "文件夹");
}

}  // namespace
}  // namespace ui
