/*
 * Dialog for the newer edition's account summary: it builds the shared frame plus a save button,
 * lets a chooser fill the set tree and year box, and loads, saves or exports the grid on button
 * clicks. loaded_ records the year and month of the last load, so saving and exporting label the
 * figures with that period even after the boxes change; before any load the boxes' current values
 * are used.
 */
#include "durnak/durnak_account_summary_window.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>

#include "common/app_context.h"
#include "common/export_via_template.h"
#include "common/ledger_window_parts.h"
#include "common/summary_window_frame.h"
#include "durnak/durnak_account_summary.h"
#include "durnak/durnak_chooser.h"
#include "ui/ui_services.h"

namespace durnak {

DurnakAccountSummaryWindow::DurnakAccountSummaryWindow(common::AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("DurnakAccountSummaryWindow"));
  setWindowTitle(QStringLiteral("科目汇总表【Durnak】"));
  DurnakAccountSummary::SetUpDurnakSummaryGrid(grid_);
  // This edition names its year box differently and shows months with two digits.
  frame_ = std::make_unique<common::SummaryWindowFrame>(
      this, QStringLiteral("科  目  汇  总  表"), grid_,
      common::SummaryWindowFrame::Boxes{QStringLiteral("起始年框"), true});
  QPushButton* saveButton =
      frame_->addRowButton(QStringLiteral("按钮1"), QStringLiteral("存到报表取数"), 100);

  // Choosing another set, year or month keeps the loaded figures: they are
  // saved and exported under the period they were loaded for.
  chooser_ = new DurnakChooser(
      context_, {frame_->tree, frame_->yearBox, {}, {}, {}, frame_->setLabel}, {}, this);

  // Each button runs its member action; exit rejects the dialog.
  connect(frame_->loadButton, &QPushButton::clicked, this, [this] { LoadDurnakAccountSummary(); });
  connect(saveButton, &QPushButton::clicked, this, [this] { SaveSummaryToReportTable(); });
  connect(frame_->exportButton, &QPushButton::clicked, this,
          [this] { ExportAccountSummaryToExcel(); });
  connect(frame_->exitButton, &QPushButton::clicked, this, [this] { reject(); });

  chooser_->BuildDurnakAccountSetTree();
}

DurnakAccountSummaryWindow::~DurnakAccountSummaryWindow() = default;

DurnakAccountSummaryWindow::Period DurnakAccountSummaryWindow::figuresPeriod() const {
  // Falls back to the boxes only while nothing has been loaded.
  return loaded_.value_or(Period{frame_->yearBox->currentText(), frame_->monthBox->currentText()});
}

void DurnakAccountSummaryWindow::LoadDurnakAccountSummary() {
  // loaded_ is set before the database check, so even a load that stops there changes the period
  // later saves and exports use.
  loaded_ = Period{frame_->yearBox->currentText(), frame_->monthBox->currentText()};
  // Without this window's own year there is nothing to show, rather than the
  // figures of whatever file the shared connection holds.
  if (!chooser_->EnsureOwnDatabase()) {
    // The grid is reset to its header only, so no earlier figures stay on show.
    DurnakAccountSummary::SetUpDurnakSummaryGrid(grid_);
    return;
  }
  const int month = frame_->endMonth();
  // The load runs on the shared connection that EnsureOwnDatabase has checked, reporting through
  // the frame's progress callback.
  frame_->RunWithProgress([&](const common::SummaryWindowFrame::Progress& progress) {
    DurnakAccountSummary(context_.sharedConnection)
        .LoadDurnakAccountSummary(month, grid_, progress);
  });
}

void DurnakAccountSummaryWindow::SaveSummaryToReportTable() {
  // Emptying the table with no figures to put in its place would lose the
  // figures saved there.
  if (grid_.rowCount() <= 1) {
    // Only the header row means no accounts were loaded.
    context_.ui.message(ui::WithReason(QStringLiteral("请先取数"),
                                       QStringLiteral("没有科目可存，科目对账表未改动")),
                        this);
    return;
  }
  // The tool database is Template/data.mdb under the run directory.
  const QString path = QDir(context_.runDirectory).filePath(QStringLiteral("Template/data.mdb"));
  if (!toolDatabase_.openToolDatabase(path)) {
    context_.ui.message(
        ui::WithReason(QStringLiteral("数据库连接2失败:") + QDir::toNativeSeparators(path),
                       toolDatabase_.lastError()),
        this);
    return;
  }
  // The figures are stored under the period they were loaded for, whatever
  // the boxes show now.
  const Period period = figuresPeriod();
  const ReportTableSave outcome = durnak::SaveSummaryToReportTable(
      toolDatabase_, grid_, ReportPeriodText(period.year, period.month));
  // Neither a save nor an error means the table could not be emptied; no message is shown then.
  if (outcome.saved) {
    context_.ui.message(QStringLiteral("完成"), this);
  } else if (!outcome.error.isEmpty()) {
    context_.ui.message(QStringLiteral("存到报表取数失败，科目对账表未改动：\r\n") + outcome.error,
                        this);
  }
}

void DurnakAccountSummaryWindow::ExportAccountSummaryToExcel() {
  const Period period = figuresPeriod();
  common::ExportAccountSummaryToExcel(context_.ui, context_.runDirectory, this,
                                      common::TemplateExporter::DurnakAccountSummary, grid_,
                                      period.year, period.month);
}

void DurnakAccountSummaryWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The layout is redone on every resize and again on show, so the grid and tree follow the
  // window's size.
  if (frame_) frame_->LayOutMaximised();
}

void DurnakAccountSummaryWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  frame_->LayOutMaximised();
}

}  // namespace durnak
