/*
 * A dialog for the account summary. A SummaryWindowFrame supplies the tree, the year and month
 * boxes, the buttons and the grid. A PalvexChooser drives the set tree and year, and cuts the grid
 * to its header whenever a set's years are listed again. Loading first has the chooser put the
 * shared connection back on this window's year, then runs PalvexAccountSummary under the frame's
 * progress. loaded_ keeps the year and month texts of the last load, so an export names the period
 * the grid shows rather than what the boxes show now.
 */
#include "palvex/palvex_account_summary_window.h"

#include <QComboBox>
#include <QPushButton>

#include "common/app_context.h"
#include "common/export_via_template.h"
#include "common/summary_window_frame.h"
#include "palvex/palvex_account_summary.h"
#include "palvex/palvex_chooser.h"

namespace palvex {

PalvexAccountSummaryWindow::PalvexAccountSummaryWindow(common::AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("PalvexAccountSummaryWindow"));
  setWindowTitle(QStringLiteral("科目汇总表【Palvex】"));
  // The header row exists before the frame is built around the grid.
  PalvexAccountSummary::SetUpPalvexSummaryGrid(grid_);
  frame_ = std::make_unique<common::SummaryWindowFrame>(this, QStringLiteral("科  目  汇  总  表"),
                                                        grid_);

  // Only the tree, year box and set label are handed over, so the chooser leaves the month boxes
  // alone; beforeListing is the only variant step.
  chooser_ =
      new PalvexChooser(context_, {frame_->tree, frame_->yearBox, {}, {}, {}, frame_->setLabel},
                        {[this] { cutToHeader(); }, {}, {}, {}}, this);

  connect(frame_->loadButton, &QPushButton::clicked, this, [this] { LoadPalvexAccountSummary(); });
  connect(frame_->exportButton, &QPushButton::clicked, this,
          [this] { ExportAccountSummaryToExcel(); });
  connect(frame_->exitButton, &QPushButton::clicked, this, [this] { reject(); });

  // Building the tree makes the first set current, which lists its years and opens the last one.
  chooser_->BuildPalvexAccountSetTree();
}

PalvexAccountSummaryWindow::~PalvexAccountSummaryWindow() = default;

// Clearing loaded_ makes a later export fall back to the boxes' current texts.
void PalvexAccountSummaryWindow::cutToHeader() {
  grid_.setRowCount(1);
  loaded_.reset();
}

void PalvexAccountSummaryWindow::LoadPalvexAccountSummary() {
  // Recorded before the connection check, so even a load that shows nothing fixes the period an
  // export will name.
  loaded_ = Period{frame_->yearBox->currentText(), frame_->monthBox->currentText()};
  // Without this window's own year there is nothing to show, rather than the
  // figures of whatever file the shared connection holds.
  if (!chooser_->EnsureOwnDatabase()) {
    PalvexAccountSummary::SetUpPalvexSummaryGrid(grid_);
    return;
  }
  const int month = frame_->endMonth();
  frame_->RunWithProgress([&](const common::SummaryWindowFrame::Progress& progress) {
    // A fresh summary reads through the shared connection that EnsureOwnDatabase has just pointed
    // at this window's year.
    PalvexAccountSummary(context_.sharedConnection)
        .LoadPalvexAccountSummary(month, grid_, progress);
  });
}

void PalvexAccountSummaryWindow::ExportAccountSummaryToExcel() {
  // With nothing loaded since the last listing, the period comes from the boxes as they stand.
  const Period period =
      loaded_.value_or(Period{frame_->yearBox->currentText(), frame_->monthBox->currentText()});
  common::ExportAccountSummaryToExcel(context_.ui, context_.runDirectory, this,
                                      common::TemplateExporter::PalvexAccountSummary, grid_,
                                      period.year, period.month);
}

void PalvexAccountSummaryWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The check covers a resize delivered before the constructor has created frame_.
  if (frame_) frame_->LayOutMaximised();
}

void PalvexAccountSummaryWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  frame_->LayOutMaximised();
}

}  // namespace palvex
