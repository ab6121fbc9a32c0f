/*
 * A modal dialog that shows the cash-flow template sheet and fills its current-period column from
 * the tool database in the run directory's Template folder. The constructor opens that database,
 * binds `records_` to it and loads the workbook, remembering its path in `templatePath_`. Filling
 * first asks for column letters, then calls FillCashFlowSheet with a progress bar. Other buttons
 * open the template in an outside program or save the shown sheet.
 */
#include "reports/cash_flow_report_window.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "common/app_context.h"
#include "common/export_outcome.h"
#include "common/fill_progress.h"
#include "reports/cash_flow_report.h"
#include "reports/column_letter_dialog.h"
#include "reports/column_letters.h"
#include "reports/report_messages.h"
#include "reports/report_templates.h"
#include "ui/ui_services.h"
#include "workbook/sheet_view.h"

namespace reports {

CashFlowReportWindow::CashFlowReportWindow(common::AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("CashFlowReportWindow"));
  setWindowTitle(QStringLiteral("财政库存现金流月报  (须先导入科目汇总表的科目及发生额)"));
  setModal(true);

  auto* typeLabel = new QLabel(QStringLiteral("报表类型："), this);
  typeLabel->setObjectName(QStringLiteral("透明标签1"));
  typeLabel->setGeometry(10, 12, 70, 20);
  reportType_ = new QRadioButton(QStringLiteral("库款现金流月报"), this);
  reportType_->setObjectName(QStringLiteral("单选框1"));
  reportType_->setGeometry(80, 12, 130, 20);

  // Each button is placed 110 px right of the one before, starting at x = 230. A button without an
  // action closes the dialog.
  struct ButtonSpec {
    const char* name;
    const char* text;
    void (CashFlowReportWindow::*action)();
  };
  const ButtonSpec buttons[] = {
      {"按钮3", "计算取数", &CashFlowReportWindow::FillCashFlowReport},
      {"按钮1", "编辑取数科目", &CashFlowReportWindow::OpenCashFlowTemplate},
      {"按钮2", "导出EXCEL", &CashFlowReportWindow::SaveReportWorkbook},
      {"按钮7", "退   出", nullptr},
  };
  int x = 230;
  for (const ButtonSpec& entry : buttons) {
    auto* button = new QPushButton(QString::fromUtf8(entry.text), this);
    button->setObjectName(QString::fromUtf8(entry.name));
    button->setGeometry(x, 40, 100, 28);
    button->setAutoDefault(false);
    x += 110;
    if (entry.action) {
      // The member pointer is captured by value, so each lambda calls its own button's action.
      connect(button, &QPushButton::clicked, this,
              [this, action = entry.action] { (this->*action)(); });
    } else {
      connect(button, &QPushButton::clicked, this, &QDialog::reject);
    }
  }

  sheet_ = new workbook::SheetView(this);
  sheet_->setObjectName(QStringLiteral("表格2"));
  sheet_->setGeometry(5, 80, 800, 500);

  const QString templateDir = QDir(context_.runDirectory).filePath(QStringLiteral("Template"));
  const QString databasePath = QDir(templateDir).filePath(QStringLiteral("data.mdb"));
  // On failure the constructor stops here: `records_` stays unbound, no workbook is loaded and the
  // radio button stays unchecked.
  if (!connection_.openToolDatabase(databasePath)) {
    context_.ui.message(WithReason(QStringLiteral("数据库连接失败"), connection_.lastError()),
                        this);
    return;
  }
  records_.bind(connection_);
  QString why;
  // `templatePath_` receives the path of the workbook that was loaded, and OpenCashFlowTemplate
  // reuses it. A failure here only shows its reason.
  if (!LoadReportWorkbook(sheet_->document(), context_.runDirectory, CashFlowTemplateFileName(),
                          BuildCashFlowTemplate, &why, &templatePath_))
    context_.ui.message(why, this);
  reportType_->setChecked(true);
}

void CashFlowReportWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The dialog takes the screen's full width, less 30 px of its height, at the top left.
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->geometry();
    setGeometry(0, 0, area.width(), area.height() - 30);
  }
}

void CashFlowReportWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The sheet keeps a 15 px margin at the side and 120 px for the controls. Both sizes are held at
  // zero or more for very small windows.
  sheet_->resize(std::max(0, width() - 15), std::max(0, height() - 120));
}

void CashFlowReportWindow::FillCashFlowReport() {
  // The section is set before the dialog opens, so the letters it edits, and leaves in the
  // context, are this report's.
  context_.columnLetterSection = CashFlowColumnSection;
  {
    // The dialog is destroyed at the end of this block, before the letters are read.
    ColumnLetterDialog dialog(context_, this);
    context_.ui.runModal(dialog);
  }
  // The prior-year letter is asked for but the report has no figure for it.
  const int codeColumn = ColumnIndexOfLetter(context_.codeColumnLetter);
  const int monthColumn = ColumnIndexOfLetter(context_.monthColumnLetter);
  // A negative index means the letter could not be read; nothing is filled then.
  if (codeColumn < 0 || monthColumn < 0) {
    context_.ui.message(QStringLiteral("列名须是一个字母"), this);
    return;
  }
  common::FillProgress progress(this, QStringLiteral("正在自动月报取数...请等候!"));
  // The progress total is fixed from the row count taken before filling.
  const int rows = sheet_->rowCount();
  progress.step(0, rows);
  int done = 0;
  CashFlowFillHooks hooks;
  hooks.failed = [this](const QString& message) { context_.ui.message(message, this); };
  // `done` is captured by reference and counts one step for each row the fill visits.
  hooks.rowDone = [&] { progress.step(++done, rows); };
  // The returned period is not used here; the fill has already written it into the title.
  FillCashFlowSheet(sheet_->document(), records_, codeColumn, monthColumn, hooks);
}

void CashFlowReportWindow::OpenCashFlowTemplate() {
  // The workbook the window found when it opened; looked for again when it
  // found none, so the user edits the same file the window would show.
  QString why;
  const QString path = templatePath_.isEmpty()
                           ? ReportWorkbookPath(context_.runDirectory, CashFlowTemplateFileName(),
                                                BuildCashFlowTemplate, &why)
                           : templatePath_;
  if (path.isEmpty()) {
    context_.ui.message(why, this);
    return;
  }
  // Opening is handed to the system's handler for the file, and only a refusal is reported.
  if (!context_.ui.openDocument(path)) {
    context_.ui.message(QStringLiteral("无法打开报表模板：") + QDir::toNativeSeparators(path),
                        this);
  }
}

void CashFlowReportWindow::SaveReportWorkbook() {
  const QString chosen = context_.ui.saveFileName(this, QStringLiteral("导出EXCEL"), QString(),
                                                  common::WorkbookFileFilter());
  // An empty name means the user cancelled, so nothing is saved.
  if (chosen.isEmpty()) return;
  // The chosen name goes through WorkbookFileName before saving. A failure shows the sheet's last
  // error.
  if (!sheet_->save(common::WorkbookFileName(chosen)))
    context_.ui.message(WithReason(QStringLiteral("保存失败"), sheet_->lastError()), this);
}

}  // namespace reports
