/*
 * Builds the general-ledger dialog: toolbar, account-set tree, year box, code edit, account combo
 * and grid, and wires them to the query methods. A PalvexChooser fills the tree and the year box
 * and writes the chosen year into the grid's corner cell. Whether a typed code is resolved or an
 * account is picked from the combo, it ends in the code box, whose text is what BuildGeneralLedger
 * builds from. EnsureOwnDatabase is asked before every database read. A double-click hands set,
 * year and code to a modal detail ledger, and the layout is redone on every show and resize.
 */
#include "palvex/general_ledger_window.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "common/account_picker_dialog.h"
#include "common/app_context.h"
#include "common/enter_key.h"
#include "common/export_via_template.h"
#include "grid/grid_view.h"
#include "palvex/account_combo.h"
#include "palvex/detail_ledger_window.h"
#include "palvex/general_ledger.h"
#include "palvex/ledger_queries.h"
#include "palvex/ledger_window_parts.h"
#include "palvex/palvex_chooser.h"
#include "text/ledger_text.h"
#include "ui/ui_services.h"

namespace palvex {

GeneralLedgerWindow::GeneralLedgerWindow(common::AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
  setObjectName(QStringLiteral("GeneralLedgerWindow"));
  setWindowTitle(QStringLiteral("总账【Palvex】"));

  toolbar_ = AddToolbar(this);
  auto* exportButton =
      AddButton(toolbar_, QStringLiteral("删除2"), QStringLiteral("导 出"), QRect(10, 5, 80, 30));
  AddSeparator(toolbar_, QStringLiteral("分1"), 95);
  auto* exitButton = AddButton(toolbar_, QStringLiteral("退出按钮"), QStringLiteral("退 出"),
                               QRect(105, 5, 80, 30));
  AddSeparator(toolbar_, QStringLiteral("分2"), 190);
  // Both print buttons are created and hidden at once.
  for (const char* name : {"打印按钮1", "打印按钮"})
    AddButton(toolbar_, QString::fromUtf8(name), QStringLiteral("打 印"), QRect(200, 5, 80, 30))
        ->hide();

  title_ =
      AddTitle(this, QStringLiteral("标签5"), QStringLiteral("总   账"), QRect(0, 42, 800, 36));
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("树型框"));
  tree_->setHeaderHidden(true);
  tree_->setGeometry(5, 82, 220, 400);

  auto* setLabel = AddLabel(this, QStringLiteral("标签3"), QStringLiteral("查询账套："),
                            QRect(235, 82, 320, 22));
  AddLabel(this, QStringLiteral("标签4"), QStringLiteral("查询年度："), QRect(565, 82, 70, 22));
  yearBox_ = new QComboBox(this);
  yearBox_->setObjectName(QStringLiteral("组合框2"));
  yearBox_->setGeometry(635, 80, 90, 24);

  AddLabel(this, QStringLiteral("透明标签2"), QStringLiteral("科目编码"), QRect(235, 112, 60, 22));
  codeBox_ = AddEdit(this, QStringLiteral("科目编码框"), QRect(295, 110, 130, 24));
  AddLabel(this, QStringLiteral("透明标签1"), QStringLiteral("科目名称"), QRect(435, 112, 60, 22));
  accountBox_ = new AccountCombo(this);
  accountBox_->setObjectName(QStringLiteral("组合框1"));
  accountBox_->setGeometry(495, 110, 300, 24);
  auto* pickButton =
      AddButton(this, QStringLiteral("按钮1"), QStringLiteral("选科目"), QRect(805, 109, 70, 26));
  auto* queryButton =
      AddButton(this, QStringLiteral("按钮2"), QStringLiteral("查 询"), QRect(880, 109, 70, 26));

  // The header is laid out before the view is bound to the model.
  GeneralLedger::SetUpLedgerGridHeader(grid_);
  gridView_ = new grid::GridView(this);
  gridView_->setModel(grid_);
  // Any double-click on the grid opens the detail ledger for the code in the code box, whichever
  // cell was hit.
  connect(gridView_, &grid::GridView::cellDoubleClicked, this, [this] { OpenDetailLedger(); });
  gridView_->setObjectName(QStringLiteral("表格1"));
  gridView_->setGeometry(235, 142, 700, 400);

  // Of the chooser's callbacks only the year one is given: it writes the year followed by "年" into
  // header cell (0,0), replacing the fixed "年".
  chooser_ = new PalvexChooser(
      context_, {tree_, yearBox_, nullptr, nullptr, nullptr, setLabel},
      {{},
       [this](const QString& year) { grid_.setCellText(0, 0, year + QStringLiteral("年")); },
       {}},
      this);

  // The list is rebuilt each time it drops down; clearing first keeps entries from doubling, and
  // it stays empty when the database is unavailable.
  accountBox_->aboutToDropDown = [this] { fillAccountList(); };
  connect(accountBox_, &QComboBox::activated, this, [this] { QueryChosenAccount(); });
  common::OnEnterKey(codeBox_, [this] { QueryGeneralLedger(); });
  connect(queryButton, &QPushButton::clicked, this, [this] { QueryGeneralLedger(); });
  connect(pickButton, &QPushButton::clicked, this, [this] { OpenAccountPicker(); });
  connect(exportButton, &QPushButton::clicked, this, [this] { RunTemplateExport(); });
  connect(exitButton, &QPushButton::clicked, this, [this] { reject(); });

  // The tree is built once every widget and callback it drives exists.
  chooser_->BuildPalvexAccountSetTree();
}

void GeneralLedgerWindow::fillAccountList() {
  accountBox_->clear();
  if (chooser_->EnsureOwnDatabase())
    accountBox_->addItems(ListPalvexAccountTexts(context_.sharedConnection));
}

void GeneralLedgerWindow::QueryGeneralLedger() {
  // The combo is emptied up front, so a failed lookup leaves no earlier account showing.
  accountBox_->clear();
  accountBox_->setEditText(QString());
  std::optional<PalvexAccount> account;
  // An empty code would resolve to whatever account comes first.
  if (!codeBox_->text().trimmed().isEmpty() && chooser_->EnsureOwnDatabase())
    account = GeneralLedger(context_.sharedConnection).ResolveTypedCode(codeBox_->text());
  // Reached on an empty code, an unavailable database or no matching account; the grid keeps
  // whatever it held.
  if (!account) {
    context_.ui.message(QStringLiteral("还没有选要查询的科目"), this);
    return;
  }
  // The combo then holds only the resolved account.
  accountBox_->addItem(text::AccountText(account->code, account->name));
  accountBox_->setCurrentIndex(0);
  // Every figure of the ledger comes from the account shown, so the code box
  // shows that account's whole code.
  codeBox_->setText(account->code);
  // Example: typing "10" resolves to the first account, by code order, whose code begins with
  // "10", say "1001"; the box then shows "1001" and the ledger is built for it.
  BuildGeneralLedger();
}

void GeneralLedgerWindow::QueryChosenAccount() {
  // The combo text starts with the account's code, so its leading number is taken as the code.
  codeBox_->setText(text::LeadingNumberText(accountBox_->currentText()));
  BuildGeneralLedger();
}

void GeneralLedgerWindow::BuildGeneralLedger() {
  // Without the database the grid is cut to its header rows, so no previous figures remain.
  if (!chooser_->EnsureOwnDatabase()) {
    grid_.setRowCount(2);
    return;
  }
  GeneralLedger(context_.sharedConnection).BuildGeneralLedger(codeBox_->text(), grid_);
}

void GeneralLedgerWindow::OpenAccountPicker() {
  // The picker reads the edition and caller from the shared context, so they are set before it is
  // constructed.
  context_.pickerEdition = QStringLiteral("Palvex");
  context_.pickerCaller = QStringLiteral("总账");
  // The result is not checked; the picker opens either way.
  chooser_->EnsureOwnDatabase();
  common::AccountPickerDialog picker(context_, this);
  context_.ui.runModal(picker);
}

void GeneralLedgerWindow::OpenDetailLedger() {
  // The detail window gets the chooser's set and year and the code box text, and runs modally with
  // no parent.
  DetailLedgerHandOver handOver{chooser_->setItemText(), chooser_->yearText(), codeBox_->text()};
  DetailLedgerWindow detail(context_, nullptr, &handOver);
  context_.ui.runModal(detail);
}

void GeneralLedgerWindow::RunTemplateExport() {
  // The combo text goes with the grid as the account shown in the export.
  common::ExportLedgerToExcel(context_.ui, context_.runDirectory, this,
                              common::TemplateExporter::GeneralLedger, grid_,
                              accountBox_->currentText());
}

void GeneralLedgerWindow::LayOutMaximised() {
  PlaceOnScreen(this, 2, 15);
  const QRect screen = ScreenArea(this);
  title_->setGeometry(0, title_->y(), screen.width(), title_->height());
  // The grid fills the width right of the tree less 15 px and stops 70 px above the bottom, as
  // does the tree.
  gridView_->resize(width() - tree_->width() - 15, height() - gridView_->y() - 70);
  tree_->resize(tree_->width(), height() - tree_->y() - 70);
  toolbar_->resize(screen.width() - 2, toolbar_->height());
}

void GeneralLedgerWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Every resize redoes the full layout, not only a maximise.
  LayOutMaximised();
}

void GeneralLedgerWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Showing redoes the layout too, so the first display already fits the screen.
  LayOutMaximised();
}

}  // namespace palvex
