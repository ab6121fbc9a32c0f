/*
 * Dialog that shows a monthly or ten-day report sheet, fills it from the tool database and exports
 * it. The radio buttons reload the matching template into the sheet view. 计算取数 runs the checked
 * report's income section and then its expenditure section; each asks for its column letters first
 * and then fills row by row through PeriodReportFill on the window's record set. The record set is
 * bound to the connection once, in the constructor, and only after the database opens.
 */
#include "reports/period_report_fill_window.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <memory>

#include "common/app_context.h"
#include "common/export_outcome.h"
#include "common/fill_progress.h"
#include "reports/column_letter_dialog.h"
#include "reports/column_letters.h"
#include "reports/report_messages.h"
#include "reports/report_templates.h"
#include "ui/ui_services.h"
#include "workbook/sheet_view.h"

namespace reports {

PeriodReportFillWindow::PeriodReportFillWindow(common::AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("PeriodReportFillWindow"));
  setWindowTitle(QStringLiteral("科目汇总表取数到旬、月报  (须先导入科目汇总表的科目及发生额)"));
  resize(900, 600);
  auto* typeLabel = new QLabel(QStringLiteral("报表类型："), this);
  typeLabel->setObjectName(QStringLiteral("透明标签1"));
  typeLabel->setGeometry(10, 12, 80, 24);
  monthly_ = new QRadioButton(QStringLiteral("月报"), this);
  monthly_->setObjectName(QStringLiteral("单选框1"));
  monthly_->setGeometry(90, 12, 60, 24);
  tenDay_ = new QRadioButton(QStringLiteral("旬报"), this);
  tenDay_->setObjectName(QStringLiteral("单选框2"));
  tenDay_->setGeometry(155, 12, 60, 24);
  auto addButton = [this](const QString& name, const QString& text, int x) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    button->setGeometry(x, 8, 100, 32);
    return button;
  };
  auto* fill = addButton(QStringLiteral("按钮3"), QStringLiteral("计算取数"), 240);
  auto* save = addButton(QStringLiteral("按钮2"), QStringLiteral("导出EXCEL"), 350);
  auto* exit = addButton(QStringLiteral("按钮7"), QStringLiteral("退   出"), 460);
  sheet_ = new workbook::SheetView(this);
  sheet_->setObjectName(QStringLiteral("表格2"));
  sheet_->setGeometry(5, 50, 885, 480);

  connect(monthly_, &QRadioButton::clicked, this, [this] { LoadPeriodReportTemplate(); });
  connect(tenDay_, &QRadioButton::clicked, this, [this] { LoadPeriodReportTemplate(); });
  connect(fill, &QPushButton::clicked, this, [this] { RunPeriodFills(); });
  connect(save, &QPushButton::clicked, this, [this] { SaveReportWorkbook(); });
  connect(exit, &QPushButton::clicked, this, [this] { reject(); });

  // On failure the constructor stops here: the record set stays unbound, no report type is checked
  // and no template is loaded.
  if (!connection_.openToolDatabase(
          QDir(context_.runDirectory).filePath(QStringLiteral("Template/data.mdb")))) {
    context_.ui.message(WithReason(QStringLiteral("数据库连接失败"), connection_.lastError()),
                        this);
    return;
  }
  records_.bind(connection_);
  // The dialog fills the primary screen less 30 pixels of height; without a primary screen the 900
  // by 600 size stays.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    setGeometry(0, 0, screen->size().width(), screen->size().height() - 30);
  // Checking the button in code does not emit clicked, so the template is loaded explicitly.
  monthly_->setChecked(true);
  LoadPeriodReportTemplate();
}

void PeriodReportFillWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The sheet stays 15 pixels narrower and 120 pixels shorter than the dialog, leaving room for
  // the controls above it.
  sheet_->resize(width() - 15, height() - 120);
}

void PeriodReportFillWindow::LoadPeriodReportTemplate() {
  // The checked button picks "xb" or "yb", which names both the workbook file (xb.xls or yb.xls)
  // looked for in the run directory and the template the builder lambda makes.
  const QString which = tenDay_->isChecked() ? QStringLiteral("xb") : QStringLiteral("yb");
  QString error;
  if (!LoadReportWorkbook(
          sheet_->document(), context_.runDirectory, which + QStringLiteral(".xls"),
          [&] { return BuildPeriodReportTemplate(which); }, &error))
    context_.ui.message(error, this);
}

void PeriodReportFillWindow::RunPeriodFills() {
  if (tenDay_->isChecked()) {
    FillSection(PeriodSection::TenDayIncome);
    FillSection(PeriodSection::TenDayExpenditure);
  } else {
    FillSection(PeriodSection::MonthlyIncome);
    FillSection(PeriodSection::MonthlyExpenditure);
  }
}

void PeriodReportFillWindow::FillSection(PeriodSection section) {
  // The dialog reads the section name from the shared context and leaves the chosen letters there,
  // so the name must be set before it opens.
  context_.columnLetterSection = PeriodSectionName(section);
  {
    // The scope destroys the dialog before its letters are read back from the context.
    ColumnLetterDialog dialog(context_, this);
    context_.ui.runModal(dialog);
  }
  PeriodColumns columns;
  columns.code = ColumnIndexOfLetter(context_.codeColumnLetter);
  columns.cumulative = ColumnIndexOfLetter(context_.cumulativeColumnLetter);
  // Only ten-day sections have a monthly column; for monthly sections it stays -1 and FillRow
  // writes no monthly figure.
  if (IsTenDaySection(section)) columns.month = ColumnIndexOfLetter(context_.monthColumnLetter);

  const int rows = sheet_->rowCount();
  common::FillProgress progress(this, PeriodFillCaption(section));
  progress.step(0, rows);
  PeriodReportFill fill(records_, context_);
  // Row 0 holds the headings, so filling starts at row 1. Rows are independent: a failed lookup
  // leaves that row unchanged and the loop goes on to the next.
  for (int row = 1; row <= rows; ++row) {
    QString failed;
    // A failed lookup is shown for every section except monthly income.
    if (!fill.FillRow(section, sheet_->document(), row, columns, &failed) &&
        section != PeriodSection::MonthlyIncome) {
      context_.ui.message(WithReason(section == PeriodSection::TenDayIncome
                                         ? QStringLiteral("查询旬报收入数据失败：")
                                         : QStringLiteral("查询数据失败:") + failed,
                                     records_.lastError()),
                          this);
    }
    progress.step(row, rows);
  }
}

void PeriodReportFillWindow::SaveReportWorkbook() {
  const QString chosen =
      context_.ui.saveFileName(this, QStringLiteral("导出EXCEL"), {}, common::WorkbookFileFilter());
  // An empty name means the user cancelled, so nothing is written.
  if (chosen.isEmpty()) return;
  if (!sheet_->save(common::WorkbookFileName(chosen)))
    context_.ui.message(WithReason(QStringLiteral("保存失败"), sheet_->lastError()), this);
}

}  // namespace reports
