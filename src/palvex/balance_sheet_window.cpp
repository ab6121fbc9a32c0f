/*
 * Hosts the balance sheet in a shared summary frame. The chooser picks the set and year, the load
 * button builds the sheet on the shared connection under the frame's progress display, and export
 * sends the grid to the balance-sheet template with the period it was loaded for. loaded_ links
 * load and export, and the chooser's first callback clears both the grid and that period.
 */
#include "palvex/balance_sheet_window.h"

#include <QComboBox>
#include <QPushButton>

#include "common/app_context.h"
#include "common/export_via_template.h"
#include "common/summary_window_frame.h"
#include "palvex/balance_sheet.h"
#include "palvex/palvex_chooser.h"

namespace palvex {

BalanceSheetWindow::BalanceSheetWindow(common::AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("BalanceSheetWindow"));
  setWindowTitle(QStringLiteral("资产负债表【Palvex】"));
  BalanceSheet::SetUpBalanceSheetGrid(grid_);
  frame_ = std::make_unique<common::SummaryWindowFrame>(this, QStringLiteral("资  产  负  债  表"),
                                                        grid_);

  chooser_ =
      new PalvexChooser(context_, {frame_->tree, frame_->yearBox, {}, {}, {}, frame_->setLabel},
                        {[this] { cutToHeader(); }, {}, {}, {}}, this);

  connect(frame_->loadButton, &QPushButton::clicked, this, [this] { LoadBalanceSheet(); });
  connect(frame_->exportButton, &QPushButton::clicked, this,
          [this] { ExportBalanceSheetToExcel(); });
  connect(frame_->exitButton, &QPushButton::clicked, this, [this] { reject(); });

  chooser_->BuildPalvexAccountSetTree();
}

BalanceSheetWindow::~BalanceSheetWindow() = default;

void BalanceSheetWindow::cutToHeader() {
  grid_.setRowCount(1);
  // Forgets the loaded period, so an export after the change uses the boxes' current year and
  // month.
  loaded_.reset();
}

void BalanceSheetWindow::LoadBalanceSheet() {
  // The period is recorded before the year check, so even a failed load fixes the period that
  // export reports.
  loaded_ = Period{frame_->yearBox->currentText(), frame_->monthBox->currentText()};
  // Without this window's own year the sheet stays empty: titles and a total
  // of 0.00 would read as a sheet that balances at nothing.
  if (!chooser_->EnsureOwnDatabase()) {
    grid_.setRowCount(1);
    return;
  }
  const int month = frame_->endMonth();
  frame_->RunWithProgress([&](const common::SummaryWindowFrame::Progress& progress) {
    // Runs inside the frame's progress wrapper; the month and the grid are captured by reference
    // for the duration of the call.
    BalanceSheet(context_.sharedConnection).BuildBalanceSheet(month, grid_, progress);
  });
}

void BalanceSheetWindow::ExportBalanceSheetToExcel() {
  const Period period =
      loaded_.value_or(Period{frame_->yearBox->currentText(), frame_->monthBox->currentText()});
  common::ExportBalanceSheetToExcel(context_.ui, context_.runDirectory, this, grid_, period.year,
                                    period.month);
}

void BalanceSheetWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // frame_ is checked because a resize can arrive before the constructor has created it.
  if (frame_) frame_->LayOutMaximised();
}

void BalanceSheetWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  frame_->LayOutMaximised();
}

}  // namespace palvex
