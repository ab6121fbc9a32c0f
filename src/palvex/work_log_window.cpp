/*
 * Shows the work log of one account set and year, and lets the user delete entries, print the list
 * or export it. A PalvexChooser drives the tree and year box: its first hook cuts the grid back to
 * one row, and its last hook hands the chosen folder and year to LoadWorkLog. LoadWorkLog fixes
 * `logPath_`, and ListLog reads that file into `grid_` and `entryIds_`. The two are kept in step:
 * grid row r (from 1) shows the entry whose identity is `entryIds_[r - 1]`. Deletion uses that
 * mapping, then either lists the log again or starts the window over. Layout follows the screen on
 * every show and resize.
 */
#include "palvex/work_log_window.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "common/app_context.h"
#include "common/export_grid_to_excel.h"
#include "common/print_grid.h"
#include "grid/grid_view.h"
#include "palvex/ledger_window_parts.h"
#include "palvex/palvex_chooser.h"
#include "palvex/palvex_install.h"
#include "palvex/work_log.h"
#include "ui/ui_services.h"

namespace palvex {

WorkLogWindow::WorkLogWindow(common::AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("WorkLogWindow"));
  setWindowTitle(QStringLiteral("Orvessa工作日志管理"));

  toolbar_ = AddToolbar(this);
  auto* deleteButton = AddButton(toolbar_, QStringLiteral("查找按钮1"), QStringLiteral("删除记录"),
                                 QRect(10, 5, 90, 30));
  deleteButton->setToolTip(QStringLiteral("删除工作日志记录"));
  AddSeparator(toolbar_, QStringLiteral("分1"), 105);
  auto* exportButton = AddButton(toolbar_, QStringLiteral("导出1"), QStringLiteral("导出excel"),
                                 QRect(115, 5, 90, 30));
  exportButton->setToolTip(QStringLiteral("将查询结果导出到电子表格"));
  auto* printButton =
      AddButton(toolbar_, QStringLiteral("打印"), QStringLiteral("打  印"), QRect(210, 5, 80, 30));
  AddSeparator(toolbar_, QStringLiteral("分2"), 295);
  auto* exitButton = AddButton(toolbar_, QStringLiteral("超级按钮2"), QStringLiteral("退  出"),
                               QRect(305, 5, 80, 30));

  title_ = AddTitle(this, QStringLiteral("标签5"), QStringLiteral("Orvessa工作日志管理"),
                    QRect(0, 42, 800, 36));
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("树型框"));
  tree_->setHeaderHidden(true);
  tree_->setGeometry(5, 82, 220, 400);

  setLabel_ = AddLabel(this, QStringLiteral("标签3"), QStringLiteral("查询账套："),
                       QRect(235, 82, 320, 22));
  AddLabel(this, QStringLiteral("标签4"), QStringLiteral("查询年度："), QRect(565, 82, 70, 22));
  yearBox_ = new QComboBox(this);
  yearBox_->setObjectName(QStringLiteral("组合框2"));
  yearBox_->setGeometry(635, 80, 90, 24);
  countLabel_ = AddLabel(this, QStringLiteral("记录标签"), QStringLiteral("共查询到："),
                         QRect(235, 112, 400, 22));

  // The model gets its columns before the view is attached to it. InitWorkLogWindow sets the
  // columns up again each time it runs.
  WorkLog::SetUpWorkLogGrid(grid_);
  gridView_ = new grid::GridView(this);
  gridView_->setModel(grid_);
  gridView_->setObjectName(QStringLiteral("表格1"));
  gridView_->setGeometry(235, 142, 700, 400);

  menu_ = new QMenu(QStringLiteral("删除"), this);
  menu_->setObjectName(QStringLiteral("删除"));
  QAction* deleteItem = menu_->addAction(QStringLiteral("删除本行日志记录"));
  // The row and column the click reports are ignored, so the menu item always acts on the grid's
  // cursor row.
  connect(gridView_, &grid::GridView::rightButtonPressed, this,
          [this](int, int, const QPoint& at) { menu_->popup(at); });
  connect(deleteItem, &QAction::triggered, this, [this] { DeleteWorkLogRow(true); });

  // The chooser is built after the tree, year box and label it drives. Its first hook cuts the
  // grid back to row 0, which leaves no entries of an earlier choice on show.
  chooser_ = new PalvexChooser(
      context_, {tree_, yearBox_, nullptr, nullptr, nullptr, setLabel_},
      {[this] { grid_.setRowCount(1); },
       {},
       {},
       [this](const QString& folder, const QString& year) { LoadWorkLog(folder, year); }},
      this);

  connect(deleteButton, &QPushButton::clicked, this, [this] { DeleteWorkLogRow(false); });
  connect(exportButton, &QPushButton::clicked, this, [this] { RunGridExport(); });
  connect(printButton, &QPushButton::clicked, this, [this] { PrintGrid(); });
  connect(exitButton, &QPushButton::clicked, this, [this] { reject(); });

  // This runs last because it needs `chooser_` to exist.
  InitWorkLogWindow();
}

// Runs at construction and after a deletion from the menu. It rebuilds the account-set tree from
// the start.
void WorkLogWindow::InitWorkLogWindow() {
  setLabel_->setText(QStringLiteral("查询账套："));
  WorkLog::SetUpWorkLogGrid(grid_);
  chooser_->BuildPalvexAccountSetTree();
}

void WorkLogWindow::LoadWorkLog(const QString& folder, const QString& year) {
  // The path is stored so that ListLog and deletions all work on the same year file.
  logPath_ = PalvexYearDatabasePath(context_.palvexInstallDir, folder, year);
  ListLog();
}

void WorkLogWindow::ListLog() {
  // A year that cannot be read (missing, cut short, damaged) is named with
  // what is wrong with it below the message.
  QString reason;
  // Each call wraps `logDatabase_` in a fresh WorkLog, which refills both `grid_` and `entryIds_`.
  // On failure, any reason is added on a line below the message.
  if (!WorkLog(logDatabase_)
           .LoadWorkLog(logPath_, context_.palvexDatabasePassword, grid_, &entryIds_, &reason))
    context_.ui.message(
        reason.isEmpty() ? QStringLiteral("查询败！") : QStringLiteral("查询败！\r\n") + reason,
        this);
  // The count is set even after a failed load, so it always matches what the grid holds.
  countLabel_->setText(WorkLog::WorkLogCountText(grid_));
}

void WorkLogWindow::DeleteWorkLogRow(bool startOver) {
  const int row = grid_.cursorRow();
  // Only a listed entry can be deleted; the header names no entry.
  if (row < 1 || row >= grid_.rowCount() || row > int(entryIds_.size())) {
    context_.ui.messageWithIcon(QStringLiteral("请先选中要删除的日志记录"),
                                ui::UiServices::Icon::Information, this);
    return;
  }
  // If the user declines, nothing changes.
  if (!context_.ui.question(WorkLog::DeleteQuestion(grid_, row), this)) return;
  QString reason;
  bool stale = false;
  // The row and its id go in together. `stale` reports that the list no longer matches the file.
  if (!WorkLog(logDatabase_)
           .DeleteWorkLogEntry(logPath_, context_.palvexDatabasePassword, entryIds_[row - 1], grid_,
                               row, &reason, &stale)) {
    context_.ui.messageWithIcon(
        reason.isEmpty() ? QStringLiteral("删除失败") : QStringLiteral("删除失败\n") + reason,
        ui::UiServices::Icon::Information, this);
    // The list no longer shows the file: it is read anew, as the file now is.
    if (stale) ListLog();
    return;
  }
  context_.ui.messageWithIcon(QStringLiteral("删除成功"), ui::UiServices::Icon::Information, this);
  if (startOver) {
    InitWorkLogWindow();
    return;
  }
  // The log as the file now holds it, the cursor where the entry was.
  ListLog();
  // Example: deleting the last of 3 entries (row 3) leaves rowCount 3, so min(3, 2) puts the
  // cursor on row 2. With no entries left, the cursor is not moved.
  if (grid_.rowCount() > 1)
    grid_.setCursor(std::min(row, grid_.rowCount() - 1), grid_.cursorColumn());
}

void WorkLogWindow::RunGridExport() { common::ExportGridToExcel(grid_, context_.ui, this); }

void WorkLogWindow::PrintGrid() { common::PrintGrid(context_.ui, grid_, this); }

// The title spans the screen width and the toolbar is 2 px narrower. The grid view takes the width
// beside the tree less 15 px. The grid and the tree both stop 70 px above the bottom of the
// dialog.
void WorkLogWindow::LayOutMaximised() {
  PlaceOnScreen(this, 2, 15);
  const QRect screen = ScreenArea(this);
  title_->setGeometry(0, title_->y(), screen.width(), title_->height());
  toolbar_->resize(screen.width() - 2, toolbar_->height());
  gridView_->resize(width() - tree_->width() - 15, height() - gridView_->y() - 70);
  tree_->resize(tree_->width(), height() - tree_->y() - 70);
}

void WorkLogWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayOutMaximised();
}

// This repeats the resize layout, so the first showing is laid out too.
void WorkLogWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  LayOutMaximised();
}

}  // namespace palvex
