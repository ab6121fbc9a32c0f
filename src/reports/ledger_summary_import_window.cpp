/*
 * A window whose first button loads a workbook into the sheet view and sets loaded_. The second
 * button reopens the tool database, checks loaded_, starts the import transaction, asks for the
 * nine column letters, passes each row through ImportLine, and commits. A progress box covers the
 * row loop.
 */
#include "reports/ledger_summary_import_window.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <memory>

#include "common/app_context.h"
#include "common/fill_progress.h"
#include "reports/column_letter_dialog.h"
#include "reports/ledger_summary_import.h"
#include "reports/report_messages.h"
#include "ui/ui_services.h"
#include "workbook/sheet_view.h"

namespace reports {

LedgerSummaryImportWindow::LedgerSummaryImportWindow(common::AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("LedgerSummaryImportWindow"));
  setWindowTitle(QStringLiteral("自动对账工具"));
  auto* open = new QPushButton(QStringLiteral("① 打开总会计总账汇总表"), this);
  open->setObjectName(QStringLiteral("按钮7"));
  open->setGeometry(10, 8, 200, 32);
  auto* arrow = new QLabel(QStringLiteral("-->"), this);
  arrow->setObjectName(QStringLiteral("标签6"));
  arrow->setGeometry(218, 12, 30, 24);
  auto* store = new QPushButton(QStringLiteral("② 存到报表取数"), this);
  store->setObjectName(QStringLiteral("按钮8"));
  store->setGeometry(255, 8, 160, 32);
  sheet_ = new workbook::SheetView(this);
  sheet_->setObjectName(QStringLiteral("表格1"));
  sheet_->setGeometry(5, 48, 800, 500);
  resize(820, 560);

  connect(open, &QPushButton::clicked, this, [this] { ChooseLedgerSummaryWorkbook(); });
  connect(store, &QPushButton::clicked, this, [this] { ImportLedgerSummary(); });

  // A failure here is only reported, because ImportLedgerSummary opens the database again before
  // use.
  if (!OpenToolDatabase())
    context_.ui.message(WithReason(QStringLiteral("数据库连接失败"), connection_.lastError()),
                        this);
}

bool LedgerSummaryImportWindow::OpenToolDatabase() {
  return connection_.openToolDatabase(
      QDir(context_.runDirectory).filePath(QStringLiteral("Template/data.mdb")));
}

void LedgerSummaryImportWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Falls back to the primary screen before the window is placed. The sheet follows the screen
  // size: on 1920x1080 it becomes 1910 by 932, since its top is at 48.
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QSize size = screen->size();
  sheet_->resize(size.width() - 10, size.height() - sheet_->y() - 100);
}

void LedgerSummaryImportWindow::ChooseLedgerSummaryWorkbook() {
  const QString path =
      context_.ui.openFileName(this, QStringLiteral("打开总会计总账汇总表"), {},
                               QStringLiteral("Excel 文件 (*.xls *.xlsx);;所有文件 (*.*)"));
  // Cancelling leaves any previously loaded workbook and loaded_ as they were.
  if (path.isEmpty()) return;
  // On failure loaded_ keeps its earlier value, so a workbook loaded before can still be imported.
  if (!sheet_->load(path)) {
    context_.ui.message(sheet_->lastError(), this);
    return;
  }
  loaded_ = true;
}

void LedgerSummaryImportWindow::ImportLedgerSummary() {
  if (!OpenToolDatabase()) {
    context_.ui.message(WithReason(QStringLiteral("数据库连接失败"), connection_.lastError()),
                        this);
    return;
  }
  // Emptying the table with nothing to put in its place would lose the
  // figures saved there.
  if (!loaded_) {
    context_.ui.message(QStringLiteral("请先打开总会计总账汇总表"), this);
    return;
  }
  LedgerSummaryImport import(connection_);
  QString error;
  if (!import.Begin(&error)) {
    context_.ui.message(WithReason(QStringLiteral("导入失败!"), error), this);
    return;
  }

  const int rows = sheet_->rowCount();
  auto progress = std::make_unique<common::FillProgress>(
      this, QStringLiteral("正在导入总会计科目编码表...请等候!"));
  progress->step(0, rows);
  {
    ImportColumnLetterDialog dialog(context_, this);
    context_.ui.runModal(dialog);
  }
  // Closed before any "确定" of the run: no columns are known, and the
  // emptied table would be committed with nothing in it.
  if (context_.importColumnLetters.isEmpty()) {
    import.Abandon();
    // The progress box goes before the message so it does not stay over it.
    progress.reset();
    context_.ui.message(WithReason(QStringLiteral("导入已取消"),
                                   QStringLiteral("没有确定对应列名，科目对账表未改动")),
                        this);
    return;
  }
  const ImportColumns columns = ImportColumns::FromLetters(context_.importColumnLetters);
  // Skipped lines pass silently. A failed insert is reported with its statement, and the loop goes
  // on, so the other rows can still be committed.
  for (int row = 1; row <= rows; ++row) {
    QString statement, why;
    if (import.ImportLine(ReadLedgerSummaryLine(sheet_->document(), row, columns), &statement, &why) ==
        LedgerSummaryImport::Outcome::Failed)
      context_.ui.message(WithReason(QStringLiteral("导入失败!") + statement, why), this);
    progress->step(row, rows);
  }
  progress.reset();
  // Finish rolls back on failure, leaving the table as it was before Begin.
  if (!import.Finish(&error)) {
    context_.ui.message(WithReason(QStringLiteral("导入失败!"), error), this);
    return;
  }
  context_.ui.message(QStringLiteral("导入总会计科目编码成功！"), this);
}

}  // namespace reports
