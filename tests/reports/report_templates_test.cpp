#include "reports/report_templates.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace reports {
namespace {

workbook::Workbook Authored() {
  workbook::Workbook book;
  book.addSheet(QStringLiteral("Sheet1")).setText(0, 0, QStringLiteral("程序的"));
  return book;
}

// Which file a window takes for "czkkyb.xls", given what the Template folder holds.
TEST(ReportWorkbookPath, TakesTheUsersWorkbookByNameAnyCaseEitherFormat) {
  const struct {
    const char* folder;
    QStringList present;
    const char* taken;
  } cases[] = {
      {"Template", {"czkkyb.xls"}, "czkkyb.xls"},
      {"Template", {"CZKKYB.XLS"}, "CZKKYB.XLS"},
      {"Template", {"czkkyb.xlsx"}, "czkkyb.xlsx"},
      {"Template", {"Czkkyb.XlsX"}, "Czkkyb.XlsX"},
      {"Template", {"czkkyb.xlsx", "czkkyb.xls"}, "czkkyb.xls"},
      {"Template", {"czkkyb.xls.bak", "xczkkyb.xls"}, "czkkyb.xlsx"},  // authored
      {"template", {"CzKKyb.xls"}, "CzKKyb.xls"},
      {"Template", {}, "czkkyb.xlsx"},  // authored
  };
  for (const auto& c : cases) {
    QTemporaryDir run;
    ASSERT_TRUE(run.isValid());
    const QDir folder(run.filePath(QString::fromUtf8(c.folder)));
    ASSERT_TRUE(folder.mkpath("."));
    for (const QString& name : c.present) {
      QFile file(folder.filePath(name));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("the user's");
    }
    bool authored = false;
    QString error;
    const QString path = ReportWorkbookPath(
        run.path() + "/", "czkkyb.xls",
        [&] {
          authored = true;
          return Authored();
        },
        &error);
    const QString expected = folder.filePath(QString::fromUtf8(c.taken));
    EXPECT_EQ(QFileInfo(path).absoluteFilePath(), QFileInfo(expected).absoluteFilePath())
        << c.present.join(",").toStdString() << " " << error.toStdString();
    EXPECT_EQ(authored, !c.present.contains(c.taken)) << c.taken;
    EXPECT_EQ(folder.entryList(QDir::Files).size(), c.present.size() + (authored ? 1 : 0));
  }
}

TEST(ReportWorkbookPath, SaysWhyTheAuthoredWorkbookCannotBeWritten) {
  QTemporaryDir run;
  ASSERT_TRUE(run.isValid());
  QFile blocker(run.filePath("Template"));  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QString error;
  EXPECT_TRUE(ReportWorkbookPath(run.path() + "/", "yb.xls", Authored, &error).isEmpty());
  EXPECT_TRUE(error.contains("yb.xlsx")) << error.toStdString();
}

}  // namespace
}  // namespace reports
