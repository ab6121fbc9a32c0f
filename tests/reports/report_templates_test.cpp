#include "reports/report_templates.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <cmath>

#include "reports/cash_flow_report.h"
#include "reports/period_report_fill.h"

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

// Pixel sizes as a spreadsheet shows a sheet at 96 dpi: a column of w
// characters is w widths of the default font's digit (half its pixel size)
// plus 5 pixels; a row of h points is h * 96 / 72 pixels.
double ColumnPixels(const workbook::Workbook& book, const workbook::Sheet& sheet, int column) {
  const double digit = std::max(1.0, std::round(book.style(0).font.size * 96 / 72 / 2));
  return std::floor(sheet.columnWidth(column) * digit + 0.5) + 5;
}
double RowPixels(const workbook::Sheet& sheet, int row) {
  return std::round(sheet.rowHeight(row) * 96 / 72);
}

// Every text the program's own templates carry shows whole: it fits its cell
// or merged area across and down (with the 2-pixel margins a cell keeps on
// each side), and does not rely on running over into a neighbour.
TEST(ReportTemplates, AuthoredTemplatesShowEveryTextWhole) {
  const std::pair<const char*, workbook::Workbook> books[] = {
      {"yb", BuildPeriodReportTemplate("yb")},
      {"xb", BuildPeriodReportTemplate("xb")},
      {"czkkyb", BuildCashFlowTemplate()},
      {"zcfzb", BuildReportTemplate(ReportType::BalanceSheet)},
      {"llb", BuildReportTemplate(ReportType::IncomeStatement)},
      {"xjllb", BuildReportTemplate(ReportType::CashFlow)},
  };
  for (const auto& [name, book] : books) {
    for (int index = 0; index < book.sheetCount(); ++index) {
      const workbook::Sheet& sheet = book.sheet(index);
      for (int row = 0; row < sheet.rowCount(); ++row) {
        for (int column = 0; column < sheet.columnCount(); ++column) {
          const workbook::Cell* cell = sheet.cell(column, row);
          if (!cell || cell->type != workbook::ValueType::Text || cell->text.isEmpty()) continue;
          const workbook::Range* merged = sheet.mergeAt(column, row);
          const workbook::Range area = merged ? *merged : workbook::Range{column, row, column, row};
          double width = 0, height = 0;
          for (int c = area.firstColumn; c <= area.lastColumn; ++c)
            width += ColumnPixels(book, sheet, c);
          for (int r = area.firstRow; r <= area.lastRow; ++r) height += RowPixels(sheet, r);
          const workbook::Font& f = book.style(sheet.cellStyle(column, row)).font;
          QFont font(f.name);
          font.setPixelSize(int(std::lround(f.size * 96 / 72)));
          font.setBold(f.bold);
          const QFontMetrics metrics(font);
          EXPECT_LE(metrics.horizontalAdvance(cell->text) + 4, width)
              << name << " " << cell->text.toStdString();
          EXPECT_LE(metrics.height(), height) << name << " " << cell->text.toStdString();
        }
      }
    }
  }
}

}  // namespace
}  // namespace reports
