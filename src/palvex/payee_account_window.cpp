/*
 * Builds the payee bank-account window and routes its toolbar actions to PayeeAccounts over the
 * application's shared connection. A PalvexChooser drives the account-set tree and the year combo
 * box; when it relists, the grid is first cut back to its header and then refilled with every
 * unit. Listing and searching first ask the chooser to make sure its own year database is on the
 * shared connection, and leave only the header when it is not. Export writes the grid to a
 * workbook behind a progress bar, and layout stretches the title, toolbar, grid and tree to the
 * screen on every show and resize.
 */
#include "palvex/payee_account_window.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "common/app_context.h"
#include "common/export_outcome.h"
#include "common/fill_progress.h"
#include "common/print_grid.h"
#include "grid/grid_view.h"
#include "palvex/ledger_window_parts.h"
#include "palvex/palvex_chooser.h"
#include "palvex/payee_account_search_dialog.h"
#include "palvex/payee_accounts.h"
#include "ui/ui_services.h"

namespace palvex {

PayeeAccountWindow::PayeeAccountWindow(common::AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("PayeeAccountWindow"));
  setWindowTitle(QStringLiteral("收款单位账户查询【Palvex】"));

  toolbar_ = AddToolbar(this);
  auto* allButton = AddButton(toolbar_, QStringLiteral("显示所有账户信息钮"),
                              QStringLiteral("显示所有"), QRect(10, 5, 80, 30));
  auto* searchButton = AddButton(toolbar_, QStringLiteral("高级查询按钮"), QStringLiteral("查 询"),
                                 QRect(95, 5, 80, 30));
  AddSeparator(toolbar_, QStringLiteral("分1"), 180);
  auto* exportButton =
      AddButton(toolbar_, QStringLiteral("删除2"), QStringLiteral("导 出"), QRect(190, 5, 80, 30));
  auto* printButton = AddButton(toolbar_, QStringLiteral("打印按钮"), QStringLiteral("打 印"),
                                QRect(275, 5, 80, 30));
  AddSeparator(toolbar_, QStringLiteral("分2"), 360);
  auto* exitButton = AddButton(toolbar_, QStringLiteral("退出按钮"), QStringLiteral("退 出"),
                               QRect(370, 5, 80, 30));

  title_ = AddTitle(this, QStringLiteral("标签5"), QStringLiteral("往来单位银行账户信息"),
                    QRect(0, 42, 800, 36));
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("树型框"));
  tree_->setHeaderHidden(true);
  tree_->setGeometry(5, 82, 220, 400);

  auto* setLabel = AddLabel(this, QStringLiteral("标签3"), QStringLiteral("查询账套："),
                            QRect(235, 82, 320, 22));
  AddLabel(this, QStringLiteral("标签4"), QStringLiteral("查询年度："), QRect(565, 82, 70, 22));
  auto* yearBox = new QComboBox(this);
  yearBox->setObjectName(QStringLiteral("组合框2"));
  yearBox->setGeometry(635, 80, 90, 24);

  // The header row and column widths are set once here; a full listing keeps them and only cuts
  // the rows back to the header.
  PayeeAccounts::SetUpPayeeGrid(grid_);
  gridView_ = new grid::GridView(this);
  gridView_->setObjectName(QStringLiteral("表格1"));
  gridView_->setGeometry(235, 112, 800, 400);
  gridView_->setModel(grid_);

  PalvexChooser::Variant variant;
  // Before the chooser lists another set or year, the old rows go, so no units of the previous
  // year stay visible. Afterwards every unit of the newly chosen year is listed.
  variant.beforeListing = [this] { grid_.setRowCount(1); };
  variant.afterListing = [this] { ShowAllPayeeAccounts(); };
  // The chooser gets the tree, the year box and the label that names the chosen set; the three
  // other slots are passed as null.
  chooser_ = new PalvexChooser(context_, {tree_, yearBox, nullptr, nullptr, nullptr, setLabel},
                               std::move(variant), this);

  connect(allButton, &QPushButton::clicked, this, [this] { ShowAllPayeeAccounts(); });
  connect(searchButton, &QPushButton::clicked, this, [this] { OpenSearchDialog(); });
  connect(exportButton, &QPushButton::clicked, this, [this] { ExportPayeeAccounts(); });
  connect(printButton, &QPushButton::clicked, this, [this] { PrintGrid(); });
  connect(exitButton, &QPushButton::clicked, this, [this] { reject(); });

  // Filling the tree comes last, after grid_ and chooser_ exist, since the afterListing callback
  // lists into grid_ through chooser_.
  chooser_->BuildPalvexAccountSetTree();
}

void PayeeAccountWindow::ShowAllPayeeAccounts() {
  // Only the chosen year's units: another window may have moved the shared
  // connection, and without an open year there is nothing to list.
  if (!chooser_->EnsureOwnDatabase()) {
    grid_.setRowCount(1);
    return;
  }
  PayeeAccounts(context_.sharedConnection).ShowAllPayeeAccounts(grid_);
}

void PayeeAccountWindow::SearchPayeeAccounts(const QString& item, const QString& text) {
  if (!chooser_->EnsureOwnDatabase()) {
    // Unlike ShowAllPayeeAccounts, a failed check rebuilds the whole header rather than just
    // cutting the rows; either way, only the header remains.
    PayeeAccounts::SetUpPayeeGrid(grid_);
    return;
  }
  PayeeAccounts(context_.sharedConnection).SearchPayeeAccounts(item, text, grid_);
}

void PayeeAccountWindow::OpenSearchDialog() {
  // The dialog lives on the stack for the length of the modal run. Each find it reports goes
  // through SearchPayeeAccounts and refills grid_ while the dialog stays up.
  PayeeAccountSearchDialog dialog(
      [this](const QString& item, const QString& text) { SearchPayeeAccounts(item, text); }, this);
  context_.ui.runModal(dialog);
}

void PayeeAccountWindow::ExportPayeeAccounts() {
  const QString path = common::ChooseWorkbookFile(context_.ui, this, QStringLiteral("另存为"));
  // An empty path writes nothing and shows no message.
  if (path.isEmpty()) return;

  QString error;
  bool saved = false;
  {
    common::FillProgress progress(this, {});
    progress.open();
    int written = 0;
    // The total is the grid's row count including the header. For example, 10 units give a row
    // count of 11, and the bar steps from 1 to 10 of 11.
    saved = PayeeAccounts::WritePayeeWorkbook(
        grid_, path, &error, [&, rows = grid_.rowCount()] { progress.step(++written, rows); });
  }
  if (!saved) {
    context_.ui.message(error, this);
    return;
  }
  context_.ui.messageWithIcon(QStringLiteral("导出成功!"), ui::UiServices::Icon::Information, this);
  // After the success message, the saved workbook is opened for the user.
  context_.ui.openDocument(path);
}

void PayeeAccountWindow::PrintGrid() { common::PrintGrid(context_.ui, grid_, this); }

void PayeeAccountWindow::LayOutMaximised() {
  PlaceOnScreen(this, 2, 15);
  const QRect screen = ScreenArea(this);
  title_->setGeometry(0, title_->y(), screen.width(), title_->height());
  toolbar_->resize(screen.width(), toolbar_->height());
  // The grid takes the width left beside the tree and the height below its top, less margins of 15
  // and 70 pixels.
  gridView_->resize(width() - tree_->width() - 15, height() - gridView_->y() - 70);
  tree_->resize(tree_->width(), height() - tree_->y() - 70);
}

void PayeeAccountWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Layout is redone on every resize and again on show, so the window fits the screen when it
  // first appears.
  LayOutMaximised();
}

void PayeeAccountWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  LayOutMaximised();
}

}  // namespace palvex
